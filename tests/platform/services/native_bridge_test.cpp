#include "platform/services/native_bridge.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/services/ads_settings.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace pd {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(PD_TEST_DIR) / "platform/services/fixtures";
const std::filesystem::path kData = std::filesystem::path(PD_SOURCE_DIR) / "data";
const std::string kUtility = "com.paradrop.game.NativeUtils";

class NativeBridgeTest : public ::testing::Test {
protected:
    // The calls below are made with the fixture's ad settings loaded; TearDown brings the shipped
    // ones back for other tests.
    void SetUp() override { ASSERT_TRUE(AdSettings::load(kFixtures)); }
    void TearDown() override { AdSettings::load(kData); }

    void run(double seconds) {
        // Rounded to whole frames, because a product such as 0.1 * 60 need not be exactly 6 and
        // cutting it off could lose a frame.
        for (long i = std::lround(seconds * 60.0); i > 0; --i) world.frame(1.0 / 60.0);
    }
    int rootsNamed(const std::string& name) const {
        int n = 0;
        // Looks through every loaded scene, so it doesn't matter which one a dialog or toast was
        // put in.
        for (Scene* s : world.loadedScenes())
            for (GameObject* r : s->roots()) n += r->name() == name;
        return n;
    }
    void click(const char* path) {
        GameObject* g = world.findByPath(path);
        // A failed assertion leaves this helper but not the test that called it. The helper
        // returns void because gtest's fatal assertions require it.
        ASSERT_NE(g, nullptr) << path;
        ASSERT_NE(g->getComponent<Button>(), nullptr) << path;
        g->getComponent<Button>()->click();
    }
    std::string textAt(const char* path) const {
        GameObject* g = world.findByPath(path);
        // A missing object or text gives a marker string, so a comparison fails with a readable
        // message instead of following a null pointer.
        return g && g->getComponent<Text>() ? g->getComponent<Text>()->text() : "<none>";
    }

    World world;
    LogCapture log;
};

TEST_F(NativeBridgeTest, AnUnknownClassOrOperationIsOneErrorLineAndNothingElse) {
    struct Case {
        std::string className;
        std::string method;
        std::vector<std::string> args;
        std::string line;
    };
    // Names are matched exactly, including case, so ShowToast is unknown. An empty class name
    // leaves the message ending in a space. The wording follows the number of arguments the
    // operation takes, not the number given: 1 argument, 0 arguments.
    const Case cases[] = {
        {"com.example.Nope", "showToast", {"hi"}, "native bridge: no class com.example.Nope"},
        {"", "showExitDialog", {}, "native bridge: no class "},
        {"com.paradrop.game.nativeutils",
         "showExitDialog",
         {},
         "native bridge: no class com.paradrop.game.nativeutils"},
        {kUtility, "vibrate", {}, "native bridge: " + kUtility + " has no operation 'vibrate'"},
        {kUtility, "ShowToast", {"hi"}, "native bridge: " + kUtility + " has no operation 'ShowToast'"},
        {kUtility, "showToast", {}, "native bridge: " + kUtility + ".showToast takes 1 argument, got 0"},
        {kUtility, "showToast", {"a", "b"}, "native bridge: " + kUtility + ".showToast takes 1 argument, got 2"},
        {kUtility,
         "showExitDialog",
         {"now"},
         "native bridge: " + kUtility + ".showExitDialog takes 0 arguments, got 1"},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_FALSE(NativeBridge::callStatic(c.className, c.method, c.args)) << c.line;
        // Gives an object or log line that would come a few frames late the chance to appear
        // before the checks.
        run(0.1);
        ASSERT_EQ(log.lines().size(), 1u) << c.line;
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
        EXPECT_EQ(log.lines()[0].text, c.line);
    }
    EXPECT_EQ(rootsNamed("ExitDialog") + rootsNamed("Toast"), 0);
    EXPECT_FALSE(world.quitRequested());
}

TEST_F(NativeBridgeTest, TheExitDialogsNoClosesItAndYesQuits) {
    ASSERT_TRUE(NativeBridge::callStatic(kUtility, "showExitDialog"));
    EXPECT_TRUE(log.contains("native bridge: exit dialog shown"));
    EXPECT_EQ(textAt("ExitDialog/Message"), "Do you want to quit?");
    EXPECT_EQ(textAt("ExitDialog/Yes/Label"), "Yes");
    EXPECT_EQ(textAt("ExitDialog/No/Label"), "No");
    // The back key pressed twice still gives one dialogue.
    ASSERT_TRUE(NativeBridge::callStatic(kUtility, "showExitDialog"));
    run(0.1);
    EXPECT_EQ(rootsNamed("ExitDialog"), 1);

    click("ExitDialog/No");
    // Lets frames pass so that a removal put off to the end of a frame has taken place.
    run(0.1);
    EXPECT_EQ(rootsNamed("ExitDialog"), 0);
    EXPECT_FALSE(world.quitRequested());
    EXPECT_TRUE(log.contains("native bridge: exit dialog closed"));

    ASSERT_TRUE(NativeBridge::callStatic(kUtility, "showExitDialog"));
    EXPECT_EQ(rootsNamed("ExitDialog"), 1);
    click("ExitDialog/Yes");
    EXPECT_TRUE(world.quitRequested());
    EXPECT_TRUE(log.contains("native bridge: quit requested"));
}

TEST_F(NativeBridgeTest, AToastShowsItsMessageForTwoSecondsOfRealTime) {
    // Game time all but stands still. A toast timed by it would stay for 20 million seconds, so
    // its removal below proves that real time is used.
    Time::setTimeScale(1e-7f);
    const std::string message = "Progress saved";
    ASSERT_TRUE(NativeBridge::callStatic(kUtility, "showToast", message));
    EXPECT_TRUE(log.contains("native bridge: toast \"Progress saved\""));
    EXPECT_EQ(textAt("Toast/Text"), message);
    run(1.0);
    // A new message replaces the one on screen and starts its own two seconds.
    ASSERT_TRUE(NativeBridge::callStatic(kUtility, "showToast", "Grenade bought"));
    run(0.1);
    EXPECT_EQ(rootsNamed("Toast"), 1);
    EXPECT_EQ(textAt("Toast/Text"), "Grenade bought");
    // With two seconds per toast this reaches 1.9 s after the second message, or 2.9 s after the
    // first. A timer left over from the first would have removed the toast by now. The next 0.2 s
    // take it past its end.
    run(NativeBridge::toastSeconds - 0.2);
    EXPECT_EQ(rootsNamed("Toast"), 1);
    run(0.2);
    EXPECT_EQ(rootsNamed("Toast"), 0);
}

}  // namespace
}  // namespace pd
