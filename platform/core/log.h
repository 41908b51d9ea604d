#pragma once
// The game's debug log: one line per call, the text exactly, no time stamp.
// Information goes to standard output, errors to standard error. Tests and
// the script driver install a capture hook to see every line.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pd {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void info(std::string_view text);
    static void error(std::string_view text);

    // Called for every line, after it is written. Only one hook; set an empty
    // function to remove it.
    using Hook = std::function<void(LogLevel, std::string_view)>;
    static void setHook(Hook hook);

    // Silences the standard streams (tests that expect errors keep their output clean).
    static void setEcho(bool echo);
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
