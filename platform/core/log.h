#pragma once
// The game's debug log: one line per call, the text exactly, no time stamp.
// Information and status go to standard output, warnings and errors to
// standard error. Status lines are the few a player at a terminal wants by
// default (a scene loaded, a mission's outcome); the runner leaves plain
// information off the terminal unless asked (--verbose). Tests and the script
// driver install a capture hook, which sees every line whatever is echoed.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pd {

// In rising order of importance.
enum class LogLevel { Info, Status, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void info(std::string_view text);
    static void status(std::string_view text);
    static void warning(std::string_view text);
    static void error(std::string_view text);

    // Called for every line, after it is written. Only one hook; set an empty
    // function to remove it.
    using Hook = std::function<void(LogLevel, std::string_view)>;
    static void setHook(Hook hook);

    // Silences the standard streams (tests that expect errors keep their output clean).
    static void setEcho(bool echo);
    // Only lines at this level or above reach the standard streams (all by default).
    static void setEchoLevel(LogLevel lowest);
    static LogLevel echoLevel();
};

// Collects every log line while alive; restores the previous hook on destruction.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    int count(std::string_view text) const;
    void clear() { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
    Log::Hook previous_;
};

}  // namespace pd
