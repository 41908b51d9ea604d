/*
 * Tests JsonTree, a strict JSON parser whose nodes are reached through root() and find(). For
 * valid text the tree, converted with toJson, must equal what nlohmann's parser gives. For bad
 * text parse returns false and fills one message with the line, the column and what was expected.
 * The remaining tests cover duplicate keys in a large object and the lookup helpers, which need a
 * successful parse first.
 */
#include "platform/scene/json_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pd::scene_detail {
namespace {

// Valid documents read the same as through nlohmann's own parser.
TEST(SceneJsonTree, ValidDocumentsMatchTheReferenceParser) {
    // The long numbers sit on the 64-bit limits: 18446744073709551615 is the largest unsigned
    // value and 18446744073709551616 is one past it, just as -9223372036854775809 is one below the
    // smallest signed value.
    const std::vector<std::string> docs = {
        "{}",
        "[]",
        " \t\r\n null \n",
        "true",
        R"({"a": [1, -2, 3.5, -0.25e2, 1E3, 0, -0], "b": {"c": {"d": []}}, "e": false, "f": null})",
        R"(["plain", "esc \" \\ \/ \b \f \n \r \t", "\u00e9\u4e2d", "\ud83d\ude00", "naïve 中文 😀"])",
        // Past 64 bits, integers read as floating point.
        "[9223372036854775807, -9223372036854775808, 18446744073709551615, 18446744073709551616, -9223372036854775809]",
        R"({"": "", "k": ["", {}]})",
    };
    for (const std::string& text : docs) {
        SCOPED_TRACE(text);
        JsonTree tree;
        std::string error;
        ASSERT_TRUE(tree.parse(text, error)) << error;
        EXPECT_EQ(tree.toJson(JsonTree::root()), Json::parse(text));
    }
}

TEST(SceneJsonTree, SyntaxErrorsNameLineColumnAndWhatWasExpected) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"", "line 1, column 1: expected a value, not the end of the file (JSON syntax error)"},
        {"{\"a\": 1,}", "line 1, column 9: expected a string key, not '}' (JSON syntax error)"},
        {"{\"a\" 1}", "line 1, column 6: expected ':', not '1' (JSON syntax error)"},
        {"[1 2]", "line 1, column 4: expected ',' or ']', not '2' (JSON syntax error)"},
        {"{\"a\": 1\n\"b\": 2}", "line 2, column 1: expected ',' or '}', not '\"' (JSON syntax error)"},
        {"[1]\n  x", "line 2, column 3: expected the end of the file, not 'x' (JSON syntax error)"},
        {"[tru]", "line 1, column 2: expected a value, not 't' (JSON syntax error)"},
        {"[01]", "line 1, column 3: expected ',' or ']', not '1' (JSON syntax error)"},
        {"[1.]", "line 1, column 4: expected a digit, not ']' (JSON syntax error)"},
        {"[-]", "line 1, column 3: expected a digit, not ']' (JSON syntax error)"},
        {"[1e999]", "line 1, column 2: expected a number within the range of a double (JSON syntax error)"},
        {"[\"abc", "line 1, column 6: expected a closing '\"', not the end of the file (JSON syntax error)"},
        {"[\"a\nb\"]",
         "line 1, column 4: expected a closing '\"' (control characters must be escaped), not byte 0x0A (JSON syntax error)"},
        {"[\"\\x\"]",
         "line 1, column 3: expected a valid escape (\\\" \\\\ \\/ \\b \\f \\n \\r \\t or \\u with a whole surrogate pair), "
         "not '\\' (JSON syntax error)"},
        {"[\"\\ud800\"]",
         "line 1, column 3: expected a valid escape (\\\" \\\\ \\/ \\b \\f \\n \\r \\t or \\u with a whole surrogate pair), "
         "not '\\' (JSON syntax error)"},
        {"[\"\\u12G4\"]",
         "line 1, column 3: expected a valid escape (\\\" \\\\ \\/ \\b \\f \\n \\r \\t or \\u with a whole surrogate pair), "
         "not '\\' (JSON syntax error)"},
        // Columns count characters: "é" is two bytes.
        {"[\"é\", \xC3\x28]", "line 1, column 7: expected a value, not byte 0xC3 (JSON syntax error)"},
        {"[\"\xC0\xAF\"]", "line 1, column 3: expected valid UTF-8, not byte 0xC0 (JSON syntax error)"},
        {"[\"\xED\xA0\x80\"]", "line 1, column 3: expected valid UTF-8, not byte 0xED (JSON syntax error)"},
        {"[\"\xF4\x90\x80\x80\"]", "line 1, column 3: expected valid UTF-8, not byte 0xF4 (JSON syntax error)"},
        {"{\"a\": 1, \"b\": 2, \"a\": 3}",
         "line 1, column 18: expected keys that differ (duplicate key 'a') (JSON syntax error)"},
        {std::string(600, '[') + std::string(600, ']'),
         "line 1, column 513: expected at most 512 levels of nesting (JSON syntax error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonTree tree;
        std::string error;
        EXPECT_FALSE(tree.parse(c.text, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(SceneJsonTree, DuplicateKeysAreFoundInLargeObjectsToo) {
    std::string text = "{";
    // Each pair ends in a comma, leaving the object open so it can be finished in two ways below:
    // with a new key, giving 100 + 1 = 101 members, or with a repeat of k57.
    for (int i = 0; i < 100; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    JsonTree tree;
    std::string error;
    ASSERT_TRUE(tree.parse(text + "\"last\": 0}", error)) << error;
    EXPECT_EQ(tree.size(JsonTree::root()), 101u);
    // This parses into a tree that already holds a document, so the earlier success must not hide
    // the new error.
    EXPECT_FALSE(tree.parse(text + "\"k57\": 0}", error));
    EXPECT_NE(error.find("duplicate key 'k57'"), std::string::npos) << error;
}

TEST(SceneJsonTree, LookupsAndRanges) {
    JsonTree tree;
    std::string error;
    ASSERT_TRUE(tree.parse(R"({"layer": 31, "big": 32, "neg": -1, "f": 1.0, "s": "x\ty"})", error)) << error;
    const auto root = JsonTree::root();
    // The upper bound is inclusive: 31 passes and 32 does not.
    EXPECT_TRUE(tree.integerIn(tree.find(root, "layer"), 0, 31));
    EXPECT_FALSE(tree.integerIn(tree.find(root, "big"), 0, 31));
    EXPECT_FALSE(tree.integerIn(tree.find(root, "neg"), 0, 31));
    // 1.0 lies in the range but is written as a floating-point number, which does not count as an
    // integer.
    EXPECT_FALSE(tree.integerIn(tree.find(root, "f"), 0, 31));
    // The raw literal hands the parser a backslash and a t; string returns the decoded tab.
    EXPECT_EQ(tree.string(tree.find(root, "s")), "x\ty");
    EXPECT_EQ(tree.find(root, "missing"), JsonTree::npos);
}

}  // namespace
}  // namespace pd::scene_detail
