#pragma once
// Numbers to text and back, independent of the C locale, for the log, the
// UI, command lines and scripts.
//
// Floats print in the shortest form that reads back as the same value
// (std::to_chars): 90.0f is "90", 75.5f is "75.5", 0.1f is "0.1", -0.0f is
// "-0". Very large or small magnitudes switch to exponent form when that is
// shorter, e.g. 1e20f is "1e+20" and 1e-7f is "1e-07". Infinities print as
// "inf" and "-inf", NaN as "nan" or "-nan".

#include <string>
#include <string_view>

namespace pd {

std::string toText(int value);
std::string toText(float value);
std::string toText(double value);

// Strict: the whole text must be the number, with no spaces, no leading '+'
// and nothing after it. On failure value is left untouched and the result is
// false. parseInt fails outside the int range. parseFloat accepts decimal and
// exponent forms ("75.5", "-.5", "1e3") but not hex, and only finite values
// inside the float range: "inf", "nan" and "1e39" fail, so a typo in a script
// cannot slip a non-number into the game. parseDouble is the same at double
// precision (times of day in scripts, frame times on the command line).
bool parseInt(std::string_view text, int& value);
bool parseFloat(std::string_view text, float& value);
bool parseDouble(std::string_view text, double& value);

}  // namespace pd
