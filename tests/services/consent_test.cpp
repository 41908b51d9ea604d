/*
 * Checks which policy text the consent panel shows after a web request, and when the panel asks at
 * all. fetch() points the panel at a LocalServer route, starts the request and runs frames until a
 * button shows or a failure is logged. The last test needs no server: it sets the stored
 * ConsentValue and the static Consent::firstRunOnly, then opens the menu.
 */
#include <chrono>
#include <map>
#include <string>

#include "menus/menu_fixture.h"
#include "support/local_server.h"

namespace menu_test {
namespace {

using pd::test::LocalServer;

constexpr const char* kPolicy = "We count missions played to make the game better. Ads may use what you allow.";

class ConsentText : public MenuTest {
protected:
    ConsentText()
        : server({{"/policy.txt", LocalServer::reply(200, "text/plain", kPolicy)},
                  {"/page", LocalServer::reply(200, "text/html", "<html><head><title>Policy</title></head></html>")},
                  {"/shouting", LocalServer::reply(200, "text/plain", "<SCRIPT>alert(1)</SCRIPT> Our policy")},
                  {"/tags", LocalServer::reply(200, "text/plain", "A <div> in the text")}}) {}

    // Fetches the policy text from `path` and waits for the answer.
    std::string fetch(const std::string& path) {
        openMenu();
        consent()->privacyTextLink = path.empty() ? "http://127.0.0.1:1/none" : server.url(path);
        // The wait below takes a visible AcceptButton as the answer, so the buttons must be hidden
        // before the request or it would end at once.
        for (const char* b : {"AcceptButton", "DeclineButton", "PrivacyPolicyButton"})
            find(std::string("ConsentCanvas/ConsentPanel/") + b)->setActive(false);
        consent()->getTextFromWeb();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (linesSaying("There was") == 0 && std::chrono::steady_clock::now() < until &&
               !active("ConsentCanvas/ConsentPanel/AcceptButton"))
            frame();
        return text("ConsentCanvas/ConsentPanel/Text");
    }
    Consent* consent() const { return component<Consent>("ConsentCanvas/ConsentPanel"); }

    LocalServer server;
};

TEST_F(ConsentText, APlainPolicyFromTheWebReplacesTheBuiltInText) {
    EXPECT_EQ(fetch("/policy.txt"), kPolicy);
    EXPECT_EQ(consent()->PolicyText, kPolicy);
    EXPECT_TRUE(active("ConsentCanvas/ConsentPanel/AcceptButton"));
    EXPECT_TRUE(active("ConsentCanvas/ConsentPanel/DeclineButton"));
    EXPECT_TRUE(active("ConsentCanvas/ConsentPanel/PrivacyPolicyButton"));
}

TEST_F(ConsentText, MarkupOrNoAnswerLeavesTheBuiltInTextAndTheButtonsStillShow) {
    const std::string builtIn = Consent().PolicyText;
    // "/missing" has no route and gets a 404, while "" makes fetch() use port 1 instead of the
    // server.
    for (const char* path : {"/page", "/shouting", "/tags", "/missing", ""}) {
        SCOPED_TRACE(path);
        // A "There was" line left from the previous path would stop the next wait early and upset
        // the count below.
        log.clear();
        EXPECT_EQ(fetch(path), builtIn);
        EXPECT_TRUE(active("ConsentCanvas/ConsentPanel/AcceptButton"));
        EXPECT_TRUE(active("ConsentCanvas/ConsentPanel/DeclineButton"));
        EXPECT_TRUE(active("ConsentCanvas/ConsentPanel/PrivacyPolicyButton"));
        // Markup arrives with status 200 and is refused without this log line; only the 404 and
        // the failed connection are expected to write one.
        const bool failed = std::string(path) == "/missing" || std::string(path).empty();
        EXPECT_EQ(linesSaying("TarvelUtilities : There was"), failed ? 1 : 0);
    }
}

TEST_F(MenuTest, TheQuestionIsAskedOnTheFirstPanelOfARunAndAfterADecline) {
    struct Case {
        int stored;
        bool firstOfRun;
        bool asks;
    };
    // Only a stored 2 keeps the panel closed, whatever firstOfRun says; 0 and 1 ask both times.
    const Case cases[] = {{0, true, true}, {1, true, true}, {2, true, false}, {1, false, true}, {2, false, false},
                          // Not answered and asked before in this run: asked again rather than left without buttons.
                          {0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + (c.firstOfRun ? " first" : " later"));
        PlayerPrefs::SetInt("ConsentValue", c.stored);
        // Set before openMenu(), because opening is expected to clear the flag.
        Consent::firstRunOnly = c.firstOfRun;
        openMenu();
        EXPECT_EQ(active("ConsentCanvas/ConsentPanel"), c.asks);
        EXPECT_EQ(active("ConsentCanvas/ConsentPanel/AcceptButton"), c.asks);
        EXPECT_FALSE(Consent::firstRunOnly);
    }
    world.applicationQuit();
    EXPECT_TRUE(Consent::firstRunOnly);
    EXPECT_EQ(linesSaying("TarvelUtilities : Consent Destroyed."), 1);
}

}  // namespace
}  // namespace menu_test
