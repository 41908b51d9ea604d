#include "platform/core/log.h"

#include <cstdio>

namespace pd {
namespace {
Log::Hook& hookRef() {
    static Log::Hook hook;
    return hook;
}
bool& echoRef() {
    static bool echo = true;
    return echo;
}
void emit(LogLevel level, std::string_view text) {
    if (echoRef()) {
        std::FILE* out = level == LogLevel::Error ? stderr : stdout;
        std::fwrite(text.data(), 1, text.size(), out);
        std::fputc('\n', out);
        if (level == LogLevel::Error) std::fflush(out);
    }
    if (hookRef()) hookRef()(level, text);
}
}  // namespace

void Log::info(std::string_view text) { emit(LogLevel::Info, text); }
void Log::error(std::string_view text) { emit(LogLevel::Error, text); }
void Log::setHook(Hook hook) { hookRef() = std::move(hook); }
void Log::setEcho(bool echo) { echoRef() = echo; }

LogCapture::LogCapture() : previous_(hookRef()) {
    hookRef() = [this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
        if (previous_) previous_(level, text);
    };
}

LogCapture::~LogCapture() { hookRef() = std::move(previous_); }

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

int LogCapture::count(std::string_view text) const {
    int n = 0;
    for (const auto& l : lines_)
        if (l.text == text) ++n;
    return n;
}

}  // namespace pd
