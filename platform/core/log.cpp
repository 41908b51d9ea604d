/*
 * Sends each line through one function that first echoes it, if echo is on and the level is high
 * enough, and then passes it to the hook. Hook, echo switch and lowest level are shared by the
 * whole program. A capture chains itself in front of the hook it finds.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace pd {
namespace {
Log::Hook& hookRef() {
    // A function-local static is built on first use, so logging works even during static
    // initialisation.
    static Log::Hook hook;
    return hook;
}
bool& echoRef() {
    static bool echo = true;
    return echo;
}
LogLevel& echoLevelRef() {
    static LogLevel lowest = LogLevel::Info;
    return lowest;
}
void emit(LogLevel level, std::string_view text) {
    if (echoRef() && level >= echoLevelRef()) {
        const bool trouble = level >= LogLevel::Warning;
        std::FILE* out = trouble ? stderr : stdout;
        std::fwrite(text.data(), 1, text.size(), out);
        std::fputc('\n', out);
        if (trouble) std::fflush(out);
    }
    if (hookRef()) hookRef()(level, text);
}
}  // namespace

void Log::info(std::string_view text) { emit(LogLevel::Info, text); }
void Log::status(std::string_view text) { emit(LogLevel::Status, text); }
void Log::warning(std::string_view text) { emit(LogLevel::Warning, text); }
void Log::error(std::string_view text) { emit(LogLevel::Error, text); }
void Log::setHook(Hook hook) { hookRef() = std::move(hook); }
void Log::setEcho(bool echo) { echoRef() = echo; }
void Log::setEchoLevel(LogLevel lowest) { echoLevelRef() = lowest; }
LogLevel Log::echoLevel() { return echoLevelRef(); }

LogCapture::LogCapture() : previous_(hookRef()) {
    // The hook holds this object's address, so nested captures must end in reverse order of
    // creation.
    hookRef() = [this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
        if (previous_) previous_(level, text);
    };
}

LogCapture::~LogCapture() { hookRef() = std::move(previous_); }

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

int LogCapture::count(std::string_view text) const {
    int n = 0;
    // Matches whole lines: "lost" does not count "level lost".
    for (const auto& l : lines_)
        if (l.text == text) ++n;
    return n;
}

}  // namespace pd
