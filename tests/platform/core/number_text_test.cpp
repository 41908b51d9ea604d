/*
 * Checks both directions of number conversion: toText must give the shortest digits that still
 * identify a value, and the parse functions must accept one plain, finite number and nothing
 * around it. Tables of cases drive the tests, and the round-trip test joins the two directions by
 * feeding toText output back into parseFloat. The parsers return success as a bool and the number
 * through a reference, so both are checked for each case.
 */
#include "platform/core/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <limits>

namespace pd {
namespace {

TEST(NumberText, FloatsPrintShortestForm) {
    struct Case {
        float value;
        const char* text;
    };
    // Floats near 123456789 are 8 apart, so that literal is stored as 123456792 and prints so. The
    // exponent form appears where it is shorter: 1e+20 replaces 21 digits, while 0.001 is no
    // longer than 1e-03 and stays plain.
    const Case cases[] = {
        {90.0f, "90"},     {75.5f, "75.5"},  {0.1f, "0.1"},       {-0.0f, "-0"},          {-12.25f, "-12.25"},
        {1e20f, "1e+20"},  {1e-7f, "1e-07"}, {0.001f, "0.001"},   {123456789.0f, "123456792"},
        {std::numeric_limits<float>::infinity(), "inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(toText(c.value), c.text);
    EXPECT_EQ(toText(0.1), "0.1");
    EXPECT_EQ(toText(1.0 / 3.0), "0.3333333333333333");
    EXPECT_EQ(toText(0), "0");
    EXPECT_EQ(toText(-42), "-42");
    EXPECT_EQ(toText(INT_MIN), "-2147483648");
}

TEST(NumberText, FloatTextReadsBackBitForBit) {
    // 16777217 is 2^24 + 1, which a float can't hold, so it's rounded to 16777216 before the test
    // begins. The limits follow: the largest float, the smallest normal one and the smallest
    // denormal.
    const float values[] = {0.1f, 1.0f / 3.0f, -75.5f, 16777217.0f, 3.4028235e38f,
                            1.17549435e-38f, std::numeric_limits<float>::denorm_min(), -0.0f};
    for (float v : values) {
        float back = 0;
        ASSERT_TRUE(parseFloat(toText(v), back)) << toText(v);
        // Bits are compared because -0.0f == 0.0f is true, so a lost sign would otherwise pass.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(v)) << toText(v);
    }
}

TEST(NumberText, ParsingIsStrict) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    const Case floats[] = {
        {"75.5", true, 75.5f}, {"-.5", true, -0.5f}, {"5.", true, 5}, {"1e3", true, 1000}, {"-3", true, -3},
        {"", false, 0},        {" 1", false, 0},     {"1 ", false, 0}, {"+1", false, 0},  {"1e", false, 0},
        {"1.5f", false, 0},    {"0x10", false, 0},   {"1,5", false, 0}, {"nan", false, 0}, {"inf", false, 0},
        {"1e39", false, 0},
    };
    for (const Case& c : floats) {
        // No table value is -99, so finding it afterwards shows that a failed parse left the
        // output alone.
        float v = -99;
        EXPECT_EQ(parseFloat(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.value : -99) << '"' << c.text << '"';
    }

    struct IntCase {
        const char* text;
        bool ok;
        int value;
    };
    const IntCase ints[] = {
        {"42", true, 42},      {"-7", true, -7},       {"-2147483648", true, INT_MIN}, {"2147483647", true, INT_MAX},
        {"2147483648", false, 0}, {"", false, 0},       {"+1", false, 0},   {" 1", false, 0},
        {"1x", false, 0},      {"1.0", false, 0},      {"0x10", false, 0}, {"-", false, 0},
    };
    for (const IntCase& c : ints) {
        int v = -99;
        EXPECT_EQ(parseInt(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.value : -99) << '"' << c.text << '"';
    }
    struct DoubleCase {
        const char* text;
        bool ok;
        double value;
    };
    // The range is that of the target type: 1e39 is refused as a float, whose maximum is about
    // 3.4e38, but is fine here, where 1e400 is the one too large.
    const DoubleCase doubles[] = {
        {"10.1", true, 10.1}, {"1e39", true, 1e39}, {"0.016666666666666666", true, 1.0 / 60.0},
        {"nan", false, 0},    {"-nan", false, 0},   {"inf", false, 0},  {"-inf", false, 0},
        {"1e400", false, 0},  {"", false, 0},       {"+1", false, 0},   {"1 ", false, 0},
    };
    for (const DoubleCase& c : doubles) {
        double d = -99;
        EXPECT_EQ(parseDouble(c.text, d), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(d, c.ok ? c.value : -99) << '"' << c.text << '"';
    }

    int v = 0;
    EXPECT_TRUE(parseInt(std::string_view("123456", 3), v));  // views need not be terminated
    EXPECT_EQ(v, 123);
}

}  // namespace
}  // namespace pd
