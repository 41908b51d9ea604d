#pragma once
// Runs a parsed script against the live game: at the start of each frame it
// performs the commands that are due, and stops the run at the first failed check.

#include <string>
#include <vector>

#include "app/script.h"

namespace pd::app {

class ScriptDriver {
public:
    // `log` is every line logged so far in this run (for expect log / nolog).
    ScriptDriver(Script script, const std::vector<std::string>& log);

    // Runs every command due at `now` (real seconds since start). False when a
    // check failed or a command could not be carried out; failure() says why.
    bool runDue(double now);
    bool finished() const { return next_ >= script_.commands.size(); }
    double lastTime() const { return script_.commands.empty() ? 0 : script_.commands.back().at; }
    const std::string& failure() const { return failure_; }

private:
    bool run(const ScriptCommand& cmd);
    bool fail(const ScriptCommand& cmd, const std::string& why);

    Script script_;
    const std::vector<std::string>& log_;
    std::size_t next_ = 0;
    std::string failure_;
};

// The active objects and label texts of the loaded scenes, one object a line.
std::string dumpScenes();

}  // namespace pd::app
