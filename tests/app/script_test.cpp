/*
 * Checks scripts from text to execution. parseScript turns lines of the form "at TIME COMMAND"
 * into a list of commands sorted by time, or returns nothing and an error that names the line.
 * ScriptDriver then takes that list over, and each runDue call with the current clock runs the
 * commands whose time has come, until finished reports that none are left. The parser tests read
 * the fields each kind fills in; the driver test passes clock values directly, so no game loop is
 * involved.
 */
#include <gtest/gtest.h>

#include "app/script.h"
#include "app/script_driver.h"

namespace pd::app {
namespace {

using K = ScriptCommand::Kind;

TEST(ScriptParse, ReadsEveryCommandKind) {
    const std::string text = R"(# a comment line
at 0 click Canvas/Pause/ResumeButton
at 0.5 press Fire   # trailing comment
at 0.5 release Fire
at 1 tap Jump
at 1 axis Horizontal -0.5
at 1 key escape
at 1 pointer down 10 20
at 1 pointer up 10.5 20
at 2 call @Gameplay_Script_Handler Gameplay_Script_Handler.LevelOver true
at 2 call Root Thing.Say "hello # not a comment"
at 2 set Root Thing.count 3
at 3 expect active Root/A
at 3 expect inactive Root/B
at 3 expect text @Gameplay_Script_Handler.TargetsKilled "0 / 3"
at 3 expect field Root Thing.offset [1, 2, 3]
at 3 expect log "Loaded scene MainMenu"
at 3 expect nolog "oops"
at 3 expect scene MainMenu
at 3 expect pref cashEarned 10
at 4 dump
at 4 dump out.txt
at 5 quit
)";
    std::string error;
    auto s = parseScript(text, error);
    ASSERT_TRUE(s) << error;
    std::vector<K> kinds;
    for (const auto& c : s->commands) kinds.push_back(c.kind);
    // The times in the text never go down, so sorting leaves the file's order, and the indices
    // below can be counted off from this list.
    EXPECT_EQ(kinds, (std::vector<K>{K::Click, K::Press, K::Release, K::Tap, K::Axis, K::Key, K::PointerDown,
                                    K::PointerUp, K::Call, K::Call, K::Set, K::ExpectActive, K::ExpectInactive,
                                    K::ExpectText, K::ExpectField, K::ExpectLog, K::ExpectNoLog, K::ExpectScene,
                                    K::ExpectPref, K::Dump, K::Dump, K::Quit}));
    const auto& c = s->commands;
    EXPECT_EQ(c[0].path, "Canvas/Pause/ResumeButton");
    EXPECT_EQ(c[1].line, 3);
    EXPECT_FLOAT_EQ(c[4].x, -0.5f);
    EXPECT_FLOAT_EQ(c[7].x, 10.5f);
    EXPECT_EQ(c[8].member, "Gameplay_Script_Handler.LevelOver");
    // Values for call, set, field and pref are parsed as JSON, so a bare true is a boolean and 3 a
    // number, not strings.
    EXPECT_EQ(c[8].json, true);
    // A '#' inside quotes belongs to the string; outside them it starts a comment, as after "press
    // Fire" above.
    EXPECT_EQ(c[9].json, "hello # not a comment");
    EXPECT_EQ(c[10].json, 3);
    EXPECT_EQ(c[13].text, "0 / 3");
    // The value may contain spaces, so the whole "[1, 2, 3]" has to be taken as one value and not
    // cut at the first blank.
    EXPECT_EQ(c[14].json, nlohmann::json::array({1, 2, 3}));
    EXPECT_EQ(c[18].json, 10);
    // A dump without a file name is valid and leaves the path empty.
    EXPECT_EQ(c[19].path, "");
    EXPECT_EQ(c[20].path, "out.txt");
}

// "KEY:" names a keyboard key by code for press, release and tap; a click
// keeps its path as it is.
TEST(ScriptParse, KeyCodesForPressReleaseAndTap) {
    std::string error;
    auto s = parseScript("at 0 press KEY:Space\nat 0 release KEY:C\nat 0 tap \"KEY:Alpha1\"\nat 0 press Jump\n"
                         "at 0 click KEY:Space\n",
                         error);
    ASSERT_TRUE(s) << error;
    const auto& c = s->commands;
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].kind, K::Press);
    EXPECT_EQ(c[0].key, pd::KeyCode::Space);
    EXPECT_EQ(c[1].kind, K::Release);
    EXPECT_EQ(c[1].key, pd::KeyCode::C);
    // The quotes come off before the KEY: prefix is recognised, so the quoted form gives the same
    // key as a bare one.
    EXPECT_EQ(c[2].kind, K::Tap);
    EXPECT_EQ(c[2].key, pd::KeyCode::Alpha1);
    // None marks a command whose name is in path, so it is the value that tells a named button
    // from a key.
    EXPECT_EQ(c[3].key, pd::KeyCode::None) << "a named button";
    EXPECT_EQ(c[4].key, pd::KeyCode::None) << "a click takes a path";
    EXPECT_EQ(c[4].path, "KEY:Space");
}

// Input names such as "Throw Grenade" hold spaces: every command that takes a
// name takes it quoted as well as bare.
TEST(ScriptParse, QuotedNamesForEveryCommandThatTakesOne) {
    struct Case {
        const char* line;
        K kind;
        const char* path;
        const char* member;
    };
    // The name lands in path without its quotes whatever the command; only call, set and expect
    // field also fill member. In the last case \" inside the quotes stands for a quote character,
    // giving say "hi".
    const Case cases[] = {
        {"at 0 press \"Throw Grenade\"", K::Press, "Throw Grenade", ""},
        {"at 0 release \"Throw Grenade\"", K::Release, "Throw Grenade", ""},
        {"at 0 tap \"Select Weapon 3\"", K::Tap, "Select Weapon 3", ""},
        {"at 0 axis \"Joystick Move X\" 0.5", K::Axis, "Joystick Move X", ""},
        {"at 0 key \"escape\"", K::Key, "escape", ""},
        {"at 0 click \"Canvas/Pause Menu/Resume\"", K::Click, "Canvas/Pause Menu/Resume", ""},
        {"at 0 call \"Level 2/Door\" \"Door.Open\"", K::Call, "Level 2/Door", "Door.Open"},
        {"at 0 set \"Level 2/Door\" Door.speed 3", K::Set, "Level 2/Door", "Door.speed"},
        {"at 0 expect active \"Level 2\"", K::ExpectActive, "Level 2", ""},
        {"at 0 expect inactive \"Level 2\"", K::ExpectInactive, "Level 2", ""},
        {"at 0 expect text \"HUD/Kill Count\" \"0 / 3\"", K::ExpectText, "HUD/Kill Count", ""},
        {"at 0 expect field \"Level 2\" Door.speed 3", K::ExpectField, "Level 2", "Door.speed"},
        {"at 0 expect scene \"GamePlay\"", K::ExpectScene, "GamePlay", ""},
        {"at 0 expect pref \"high score\" 3", K::ExpectPref, "high score", ""},
        {"at 0 dump \"/tmp/a dump.txt\"", K::Dump, "/tmp/a dump.txt", ""},
        {"at 0 press \"say \\\"hi\\\"\"", K::Press, "say \"hi\"", ""},
    };
    for (const auto& c : cases) {
        std::string error;
        auto s = parseScript(c.line, error);
        ASSERT_TRUE(s) << c.line << ": " << error;
        ASSERT_EQ(s->commands.size(), 1u) << c.line;
        const auto& cmd = s->commands[0];
        EXPECT_EQ(cmd.kind, c.kind) << c.line;
        EXPECT_EQ(cmd.path, c.path) << c.line;
        EXPECT_EQ(cmd.member, c.member) << c.line;
    }
    std::string error;
    // What follows a quoted name must still be read from the right place: a number after the axis
    // name, a second quoted text after the path.
    auto s = parseScript("at 0 axis \"Joystick Move X\" -0.25\nat 0 expect text \"A B\" \"x y\"", error);
    ASSERT_TRUE(s) << error;
    EXPECT_FLOAT_EQ(s->commands[0].x, -0.25f);
    EXPECT_EQ(s->commands[1].text, "x y");
}

// Times are doubles, so a command that falls on a frame boundary runs on that
// frame however long the run has been going (a 32-bit time runs it a frame late
// past about 10 s).
TEST(ScriptDriver, ACommandOnAFrameBoundaryRunsOnThatFrameAtAnyTime) {
    struct Case {
        const char* at;
        long frame;  // the first frame whose clock reaches the time
        double dt;
    };
    // The frame is the time divided by the step: 10.1 s at 60 frames a second is frame 606, and at
    // 0.1 s a frame it is 101. The later times cover an hour and a full day of running.
    const Case cases[] = {
        {"0.5", 30, 1.0 / 60.0},     {"10.1", 606, 1.0 / 60.0},   {"109.05", 6543, 1.0 / 60.0},
        {"999.95", 59997, 1.0 / 60.0}, {"3600.1", 216006, 1.0 / 60.0}, {"10.1", 101, 0.1},
        {"86400.3", 864003, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        std::string error;
        auto script = parseScript(std::string("at ") + c.at + " press Fire", error);
        ASSERT_TRUE(script) << error;
        // Compared exactly, because the time must keep full double precision; near 86400
        // neighbouring 32-bit floats are 1/128 s apart. It is read here because the script is
        // moved into the driver below.
        EXPECT_EQ(script->commands[0].at, std::stod(c.at));
        std::vector<std::string> log;
        ScriptDriver driver(std::move(*script), log);
        // The clock is the frame number times the step, not a running sum, so rounding does not
        // pile up. For 0.5 s, frame 29 gives about 0.483 and must run nothing, while frame 30
        // gives 0.5 and must run the command.
        ASSERT_TRUE(driver.runDue(static_cast<double>(c.frame - 1) * c.dt));
        EXPECT_FALSE(driver.finished()) << "ran a frame early";
        ASSERT_TRUE(driver.runDue(static_cast<double>(c.frame) * c.dt));
        EXPECT_TRUE(driver.finished()) << "ran a frame late";
    }
}

TEST(ScriptParse, SortsByTimeKeepingFileOrderWithinATime) {
    std::string error;
    // The times are written as 2, 1, 1, 0. C moves to the front and quit to the back, while A and
    // B share a time and must keep their order, so the sort has to be stable. Quit has no path and
    // shows up as the empty string.
    auto s = parseScript("at 2 quit\nat 1 tap A\nat 1 tap B\nat 0 tap C\n", error);
    ASSERT_TRUE(s) << error;
    std::vector<std::string> order;
    for (const auto& c : s->commands) order.push_back(c.path);
    EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B", ""}));
}

TEST(ScriptParse, BadLinesNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"tap Fire", "script: line 1: expected 'at TIME COMMAND'"},
        {"at soon tap Fire", "script: line 1: expected a time in seconds after 'at'"},
        {"at -1 tap Fire", "script: line 1: expected a time in seconds after 'at'"},
        {"at nan tap Fire", "script: line 1: expected a time in seconds after 'at'"},
        {"at inf tap Fire", "script: line 1: expected a time in seconds after 'at'"},
        {"at 1e400 tap Fire", "script: line 1: expected a time in seconds after 'at'"},
        {"\nat 1 jump", "script: line 2: unknown command 'jump'"},
        {"at 1 key enter", "script: line 1: unknown key 'enter' (known: escape)"},
        {"at 1 press KEY:space",
         "script: line 1: unknown key code 'space' (named like Space, C, Alpha1, UpArrow, LeftShift)"},
        {"at 1 tap KEY:", "script: line 1: unknown key code '' (named like Space, C, Alpha1, UpArrow, LeftShift)"},
        {"at 1 axis Horizontal", "script: line 1: expected an axis value"},
        {"at 1 pointer left 1 2", "script: line 1: expected 'pointer down|up|move X Y'"},
        {"at 1 set Root Thing.count", "script: line 1: expected a JSON value, got ''"},
        {"at 1 set Root count 3", "script: line 1: expected COMPONENT.FIELD"},
        {"at 1 expect text Root unquoted", "script: line 1: expected a \"quoted\" text"},
        {"at 1 expect log \"open", "script: line 1: expected a \"quoted\" text"},
        {"at 1 expect colour Root", "script: line 1: unknown check 'expect colour'"},
        {"at 1 quit now", "script: line 1: unexpected 'now' at the end of the line"},
        {"at 1 press \"Throw Grenade", "script: line 1: unterminated quote in a path or button name"},
        {"at 1 press \"\"", "script: line 1: expected a path or button name"},
        {"at 1 axis \"Joystick Move X 0.5", "script: line 1: unterminated quote in an axis name"},
        {"at 1 axis \"Joystick Move X\"", "script: line 1: expected an axis value"},
        {"at 1 dump \"out.txt", "script: line 1: unterminated quote in a file name"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseScript(c.text, error)) << c.text;
        // The whole message is compared, so a change of wording in the parser has to be made here
        // too.
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
}  // namespace pd::app
