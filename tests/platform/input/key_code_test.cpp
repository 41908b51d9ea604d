// Keyboard keys by code: held, went down and went up settle at the start of
// a frame exactly as named buttons do, keys are independent of each other and
// of the named inputs a key may also feed, and names read both ways.
#include "platform/input/key_code.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/input/input.h"

namespace pd {
namespace {

// The three answers for one key in one frame. down comes together with held, while up comes when
// held is already false.
struct Seen {
    bool held, down, up;
    bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Seen& s) {
    return o << "{held " << s.held << ", down " << s.down << ", up " << s.up << "}";
}
Seen seen(KeyCode key) { return {Input::getKey(key), Input::getKeyDown(key), Input::getKeyUp(key)}; }

constexpr Seen kIdle{false, false, false};
constexpr Seen kWentDown{true, true, false};
constexpr Seen kHeld{true, false, false};
constexpr Seen kWentUp{false, false, true};

TEST(KeyCodes, SettleOneChangeAFrameLikeButtons) {
    struct Case {
        const char* what;
        void (*feed)(InputState&);
        std::vector<Seen> frames;
    };
    // A tap queues its press and release together, yet they come out in two frames, so even the
    // shortest tap is seen as down and then up. A repeated press or a stray release matches the
    // state the key is already in and must not cause another change.
    const Case cases[] = {
        {"press, then held", [](InputState& s) { s.pressKey(KeyCode::Space); }, {kWentDown, kHeld, kHeld}},
        {"tap", [](InputState& s) { s.tapKey(KeyCode::Space); }, {kWentDown, kWentUp, kIdle}},
        {"a second press while down changes nothing",
         [](InputState& s) {
             s.pressKey(KeyCode::Space);
             s.pressKey(KeyCode::Space);
         },
         {kWentDown, kHeld}},
        {"release of a key never pressed", [](InputState& s) { s.releaseKey(KeyCode::Space); }, {kIdle, kIdle}},
    };
    for (const Case& c : cases) {
        // Every case uses the same key, so each needs its own state to start from idle.
        InputState input;
        c.feed(input);
        EXPECT_EQ(seen(KeyCode::Space), kIdle) << c.what << ": nothing shows before the frame starts";
        for (std::size_t f = 0; f < c.frames.size(); ++f) {
            input.beginFrame(0.016f);
            EXPECT_EQ(seen(KeyCode::Space), c.frames[f]) << c.what << ", frame " << f;
        }
    }
}

TEST(KeyCodes, KeysAreIndependentOfEachOtherAndOfNamedButtons) {
    InputState input;
    input.pressKey(KeyCode::W);
    input.pressButton("Jump");
    input.beginFrame(0.016f);
    EXPECT_EQ(seen(KeyCode::W), kWentDown);
    EXPECT_EQ(seen(KeyCode::S), kIdle);
    EXPECT_EQ(seen(KeyCode::Space), kIdle) << "the Jump button is not the Space key";
    // W goes up and S goes down in the same frame: the limit of one change per frame holds for
    // each key, not for the keyboard as a whole.
    input.releaseKey(KeyCode::W);
    input.pressKey(KeyCode::S);
    input.beginFrame(0.016f);
    EXPECT_EQ(seen(KeyCode::W), kWentUp);
    EXPECT_EQ(seen(KeyCode::S), kWentDown);
    // Jump was pressed before the first frame and never released, so the key changes since then
    // must have left it held.
    EXPECT_TRUE(Input::getButton("Jump"));
}

TEST(KeyCodes, LettingGoOfEverythingReleasesEveryHeldKey) {
    InputState input;
    input.pressKey(KeyCode::Space);
    input.pressKey(KeyCode::E);
    input.beginFrame(0.016f);
    // The releases wait for the next frame like any other, so both keys still get their one frame
    // of up instead of dropping silently to idle.
    input.releaseAllKeys();
    input.beginFrame(0.016f);
    EXPECT_EQ(seen(KeyCode::Space), kWentUp);
    EXPECT_EQ(seen(KeyCode::E), kWentUp);
    input.beginFrame(0.016f);
    EXPECT_EQ(seen(KeyCode::Space), kIdle);
}

TEST(KeyCodes, NoneAndCodesOutsideTheListAreNeverHeld) {
    InputState input;
    // None, a code below the list and a code beyond its end are all ignored when pressed. The
    // reads below show that a query also accepts such a code and answers idle.
    input.pressKey(KeyCode::None);
    input.pressKey(static_cast<KeyCode>(-3));
    input.pressKey(static_cast<KeyCode>(keyCodeCount + 5));
    input.beginFrame(0.016f);
    EXPECT_EQ(seen(KeyCode::None), kIdle);
    EXPECT_EQ(seen(static_cast<KeyCode>(keyCodeCount + 5)), kIdle);
}

// Queries made with no InputState alive must answer false for all three flags.
TEST(KeyCodes, WithoutAnInputStateNothingIsHeld) { EXPECT_EQ(seen(KeyCode::M), kIdle); }

TEST(KeyCodes, NamesReadBothWays) {
    for (const char* name : {"Space", "C", "W", "M", "Alpha1", "UpArrow", "LeftShift", "F12"}) {
        const std::optional<KeyCode> key = keyCodeNamed(name);
        // Stops before the next line, which would otherwise dereference an empty optional.
        ASSERT_TRUE(key.has_value()) << name;
        EXPECT_EQ(keyCodeName(*key), name);
    }
    // The lookup is case-sensitive, and None is not found by name although it is a code. Unknown
    // and empty names give an empty optional instead of a default key.
    EXPECT_FALSE(keyCodeNamed("space")) << "names are exact";
    EXPECT_FALSE(keyCodeNamed("None"));
    EXPECT_FALSE(keyCodeNamed(""));
    EXPECT_FALSE(keyCodeNamed("Enter"));
}

}  // namespace
}  // namespace pd
