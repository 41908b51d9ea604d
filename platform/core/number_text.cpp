/*
 * Wraps std::to_chars and std::from_chars, which ignore the locale, in two shared templates plus a
 * separate integer parser; each parser works in a local and copies it out only once all its checks
 * have passed.
 */
#include "platform/core/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace pd {
namespace {

template <class T>
std::string shortest(T value) {
    // Enough for the longest shortest form of a double, "-2.2250738585072014e-308".
    char buffer[32];
    // to_chars writes no terminating zero, so the string is built from the returned end pointer.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc{}) return {};
    return std::string(buffer, end);
}

template <class T>
bool parseFinite(std::string_view text, T& value) {
    T parsed = 0;
    const char* end = text.data() + text.size();
    // The general format takes fixed and exponent forms.
    const auto [ptr, ec] = std::from_chars(text.data(), end, parsed, std::chars_format::general);
    // "1.5x" converts without an error but stops at the x, so ptr must have reached end.
    // from_chars also accepts "inf" and "nan", hence isfinite.
    if (ec != std::errc{} || ptr != end || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

}  // namespace

std::string toText(int value) { return shortest(value); }
std::string toText(float value) { return shortest(value); }
std::string toText(double value) { return shortest(value); }

bool parseInt(std::string_view text, int& value) {
    int parsed = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
    if (ec != std::errc{} || ptr != end) return false;
    value = parsed;
    return true;
}

bool parseFloat(std::string_view text, float& value) { return parseFinite(text, value); }
bool parseDouble(std::string_view text, double& value) { return parseFinite(text, value); }

}  // namespace pd
