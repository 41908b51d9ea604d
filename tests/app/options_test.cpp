/*
 * Feeds parsePrefOverride texts of the form KEY=TYPE:VALUE and checks the key, type and value it
 * fills in, or that it refuses a bad text and gives a message.
 */
#include <gtest/gtest.h>

#include "app/options.h"

namespace pd::app {
namespace {

TEST(PrefOverride, ParsesEachType) {
    PrefOverride p;
    std::string error;
    ASSERT_TRUE(parsePrefOverride("SelectedLevelPrefs=int:3", p, error)) << error;
    EXPECT_EQ(p.key, "SelectedLevelPrefs");
    EXPECT_EQ(p.type, PrefOverride::Type::Int);
    EXPECT_EQ(p.intValue, 3);
    ASSERT_TRUE(parsePrefOverride("savedVolume=float:0.25", p, error)) << error;
    EXPECT_EQ(p.type, PrefOverride::Type::Float);
    EXPECT_FLOAT_EQ(p.floatValue, 0.25f);
    // The value starts after the colon that ends the type and runs to the end, so its own '=' and
    // ':' survive.
    ASSERT_TRUE(parsePrefOverride("Coming_From_GP=string:Yes=no:maybe", p, error)) << error;
    EXPECT_EQ(p.type, PrefOverride::Type::String);
    EXPECT_EQ(p.stringValue, "Yes=no:maybe");
    ASSERT_TRUE(parsePrefOverride("empty=string:", p, error)) << error;
    EXPECT_EQ(p.stringValue, "");
}

TEST(PrefOverride, RejectsMalformedValues) {
    // Two entries look numeric: nan is a word float parsers accept, and 99999999999 is all digits
    // but exceeds a 32-bit int.
    const char* bad[] = {"noequals", "=int:3", "k=int", "k=int:3.5", "k=int:", "k=float:abc", "k=float:nan",
                         "k=bool:true", "k=int:99999999999"};
    for (const char* text : bad) {
        PrefOverride p;
        std::string error;
        EXPECT_FALSE(parsePrefOverride(text, p, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
}  // namespace pd::app
