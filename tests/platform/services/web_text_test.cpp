/*
 * Fetches small texts over HTTP from a server inside the test and checks how each request ends.
 * WebText::get hands back a pending WebRequest, and running world frames carries it to its result,
 * which is read from the handle, awaited in a routine or passed to a callback. The tests therefore
 * alternate frames with short sleeps until done() turns true or a wall-clock bound passes. They
 * cover the body and header limits, timeouts, redirects, refused addresses, cancelling and a
 * network library that will not load.
 */
#include "platform/services/web_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "support/broken_library.h"
#include "support/local_server.h"

namespace pd {
namespace {

using test::LocalServer;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class WebTextTest : public ::testing::Test {
protected:
    // Runs once, ahead of the suite's first request. Both spellings are set, and the last argument
    // of 1 overwrites a value that is already there.
    static void SetUpTestSuite() {
        // A proxy set in the environment must not take the local requests elsewhere.
        ::setenv("no_proxy", "127.0.0.1", 1);
        ::setenv("NO_PROXY", "127.0.0.1", 1);
    }

    // Runs frames until the request is done or `bound` of wall time has
    // passed; returns the longest frame.
    Clock::duration pumpUntilDone(const WebRequest& r, Clock::duration bound = 8s) {
        // Stays zero when the request is already done, since no frame is run then.
        Clock::duration longest{};
        const auto until = Clock::now() + bound;
        while (!r.done() && Clock::now() < until) {
            const auto start = Clock::now();
            world.frame(1.0 / 60.0);
            // Measured before the sleep, so the figure holds only the time spent in world.frame.
            longest = std::max(longest, Clock::now() - start);
            std::this_thread::sleep_for(2ms);
        }
        return longest;
    }

    World world;
};

const std::string kText = "Drop zone: grid 7, wind 4 m/s\n";
const std::string kHtml =
    "<!DOCTYPE html><html><head><title>News</title></head><body><p>Season 2 &amp; new skins</p></body></html>";
constexpr std::size_t kTenMegabytes = 10 * 1024 * 1024;

// The answers sit around the limit on both sides: /exact is a body of maxBodyBytes and must pass,
// /one-over has a single byte more and must fail.
std::map<std::string, LocalServer::Route> routes() {
    return {
        {"/text", LocalServer::reply(200, "text/plain; charset=utf-8", kText)},
        {"/html", LocalServer::reply(200, "text/html", kHtml)},
        {"/exact", LocalServer::reply(200, "text/plain", std::string(WebText::maxBodyBytes, 'x'))},
        {"/one-over", LocalServer::reply(200, "text/plain", std::string(WebText::maxBodyBytes + 1, 'x'))},
        // Declares its 10 MB up front.
        {"/big",
         [](LocalServer& s, int fd) {
             if (!s.send(fd, LocalServer::head(200, "Content-Length: " + std::to_string(kTenMegabytes) + "\r\n")))
                 return;
             const std::string chunk(64 * 1024, 'y');
             // Up to 160 chunks of 64 KiB make the 10 MB. The loop ends at the first send that
             // fails, so a client that hangs up early does not keep the handler busy.
             for (std::size_t sent = 0; sent < kTenMegabytes && s.send(fd, chunk); sent += chunk.size()) {
             }
         }},
        // Says nothing of its length: 10 MB until the connection closes.
        {"/big-unsized",
         [](LocalServer& s, int fd) {
             if (!s.send(fd, LocalServer::head(200, ""))) return;
             const std::string chunk(64 * 1024, 'z');
             for (std::size_t sent = 0; sent < kTenMegabytes && s.send(fd, chunk); sent += chunk.size()) {
             }
         }},
        // A header line of 2 MB (many small ones of 2 MB in all for /many-headers).
        {"/huge-header", LocalServer::reply(200, "text/plain\r\nX-Padding: " + std::string(2 * 1024 * 1024, 'h'), "x")},
        {"/many-headers",
         [](LocalServer& s, int fd) {
             std::string extra;
             // Each line is 100 bytes plus the digits of i, so 20000 of them come to about 2.09
             // million bytes although no single line is long.
             for (int i = 0; i < 20000; ++i) extra += "X-Pad-" + std::to_string(i) + ": " + std::string(90, 'p') + "\r\n";
             s.send(fd, LocalServer::head(200, extra + "Content-Length: 1\r\n") + "x");
         }},
        {"/silent", [](LocalServer& s, int fd) { s.holdUntilClientLeaves(fd); }},
        {"/fail", LocalServer::reply(500, "text/plain", "boom")},
        {"/to-text", LocalServer::redirect("/text")},
        {"/to-file", LocalServer::redirect("file:///etc/passwd")},
        {"/to-ftp", LocalServer::redirect("ftp://127.0.0.1/pub/news.txt")},
    };
}

TEST_F(WebTextTest, EachRequestEndsInItsResultWhileFramesKeepRunning) {
    LocalServer server(routes());
    // The default timeout of 10 s is longer than the 8 s pumpUntilDone waits, so a stuck request
    // shows up as not done rather than as a timeout.
    struct Case {
        const char* path;
        bool ok;
        std::string expected;  // the text, or a part of the error
        long status;
        double timeout = 10.0;
    };
    // The status is kept even when the request fails: 200 for a body or header over the limit, 302
    // for a redirect that is not followed, and 0 when no answer came at all.
    const Case cases[] = {
        {"/text", true, kText, 200},
        {"/html", true, kHtml, 200},
        {"/exact", true, std::string(WebText::maxBodyBytes, 'x'), 200},
        {"/to-text", true, kText, 200},
        {"/one-over", false, "larger than 64 KiB", 200},
        {"/big", false, "larger than 64 KiB", 200},
        {"/big-unsized", false, "larger than 64 KiB", 200},
        {"/huge-header", false, "the answer's headers are larger than 64 KiB", 200},
        {"/many-headers", false, "the answer's headers are larger than 64 KiB", 200},
        {"/silent", false, "no answer within 0.3 s", 0, 0.3},
        {"/fail", false, "HTTP 500", 500},
        {"/to-file", false, "file", 302},
        {"/to-ftp", false, "ftp", 302},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WebRequest r = WebText::get(server.url(c.path), {}, WebTextOptions{c.timeout});
        // get only starts the request; even a quick answer is not seen before a frame has run.
        EXPECT_FALSE(r.done());
        const auto start = Clock::now();
        const auto longestFrame = pumpUntilDone(r);
        ASSERT_TRUE(r.done());
        // Bounds one frame, not the whole transfer: a request may take many frames but must not
        // hold up any of them for long.
        EXPECT_LT(longestFrame, 500ms);
        EXPECT_EQ(r.ok(), c.ok) << r.error();
        EXPECT_EQ(r.status(), c.status);
        if (c.ok) {
            EXPECT_EQ(r.text(), c.expected);
            EXPECT_TRUE(r.error().empty());
        } else {
            // Only a part of the message is compared, as the rest may hold wording from the
            // library.
            EXPECT_NE(r.error().find(c.expected), std::string::npos) << r.error();
            EXPECT_TRUE(r.text().empty());
        }
        // Applies to /silent alone: its 0.3 s limit has to end the request well before the 8 s
        // bound of the pump.
        if (c.timeout < 1.0) {
            EXPECT_LT(Clock::now() - start, 3s);
        }
    }
}

TEST_F(WebTextTest, AnAddressThatCanNotBeFetchedIsAnErrorAtTheNextPoll) {
    struct Case {
        std::string url;
        const char* error;
    };
    // A scheme is reported in lower case, so FILE gives the same message as file. The last address
    // needs its explicit length of 20: built from the literal alone, the string would stop at the
    // zero byte after 17 characters and be a valid address.
    const Case cases[] = {
        {"ftp://127.0.0.1/pub/news.txt", "only http and https addresses can be fetched, not ftp"},
        {"file:///etc/passwd", "only http and https addresses can be fetched, not file"},
        {"FILE:///etc/passwd", "only http and https addresses can be fetched, not file"},
        {"gopher://127.0.0.1/", "only http and https addresses can be fetched, not gopher"},
        {"not an address at all", "not a valid address"},
        {"", "not a valid address"},
        {"http://", "not a valid address"},
        {std::string("http://127.0.0.1/\0/x", 20), "not a valid address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        int calls = 0;
        WebRequest r = WebText::get(c.url, [&](const WebRequest& done) {
            ++calls;
            EXPECT_FALSE(done.ok());
        });
        // Even an address refused outright leaves get as pending, so callers meet one order of
        // events for good and bad addresses: first the handle, then the result in a later frame.
        EXPECT_FALSE(r.done());
        EXPECT_EQ(calls, 0);
        world.frame(1.0 / 60.0);
        ASSERT_TRUE(r.done());
        EXPECT_EQ(r.error(), c.error);
        EXPECT_EQ(calls, 1);
        // A second frame would expose a callback that is delivered again.
        world.frame(1.0 / 60.0);
        EXPECT_EQ(calls, 1);
    }
}

// A behaviour that fetches in a timed routine, as game code does.
class NewsTicker : public Component {
public:
    std::string shown;
    bool finished = false;
    // The address is taken by value because the coroutine outlives the call that starts it, and
    // the caller passes a temporary. `finished` is set last, so whoever sees it true can read
    // `shown`.
    Routine fetch(std::string url) {
        WebRequest r = WebText::get(std::move(url));
        co_await r.wait();
        shown = r.ok() ? r.text() : "error: " + r.error();
        finished = true;
    }
};

TEST_F(WebTextTest, ARoutineAwaitsTheResultAndACallbackGetsItOnce) {
    LocalServer server(routes());
    auto* ticker = GameObject::create("Ticker")->addComponent<NewsTicker>();
    ticker->startCoroutine(ticker->fetch(server.url("/text")));

    std::vector<std::string> delivered;
    WebRequest viaCallback =
        WebText::get(server.url("/html"), [&](const WebRequest& r) { delivered.push_back(r.text()); });
    const auto until = Clock::now() + 8s;
    // Waits for both requests, since either may end first.
    while ((!ticker->finished || !viaCallback.done()) && Clock::now() < until) {
        world.frame(1.0 / 60.0);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(ticker->shown, kText);
    // One more frame gives a repeated callback the chance to show; the comparison below accepts
    // exactly one delivery.
    world.frame(1.0 / 60.0);
    EXPECT_EQ(delivered, std::vector<std::string>{kHtml});
}

TEST_F(WebTextTest, ACancelledRequestEndsAtOnceAndNeverCallsBack) {
    LocalServer server(routes());
    int calls = 0;
    WebRequest r = WebText::get(server.url("/silent"), [&](const WebRequest&) { ++calls; });
    // These frames get the request under way; /silent never answers, so it is still pending when
    // it is cancelled.
    for (int i = 0; i < 10; ++i) world.frame(1.0 / 60.0);
    ASSERT_FALSE(r.done());
    r.cancel();
    // No frame runs between cancel and this check: the handle itself ends at once.
    EXPECT_TRUE(r.done());
    EXPECT_EQ(r.error(), "cancelled");
    for (int i = 0; i < 10; ++i) world.frame(1.0 / 60.0);
    EXPECT_EQ(calls, 0);

    // A refused address cancelled before its poll is just as quiet.
    WebRequest refused = WebText::get("file:///etc/passwd", [&](const WebRequest&) { ++calls; });
    // The refusal would have been reported in the next frame; cancelling first replaces its error
    // and drops the callback.
    refused.cancel();
    world.frame(1.0 / 60.0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(refused.error(), "cancelled");
}

// libcurl is loaded at the first request; a system without a usable one
// fails each request with the reason, as a network failure does, and the game
// goes on. In a child process that finds a broken libcurl.so.4.
TEST(WebTextDeathTest, WithoutTheNetworkLibraryARequestFailsWithTheReason) {
    // The threadsafe style runs the child as a fresh start of the test program, so a libcurl
    // already loaded by earlier tests is not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const test::BrokenLibrary broken("libcurl.so.4");
    // The second request shows that the failure lasts and keeps its reason. The child exits with 0
    // only if both requests ended with the same error, and the pattern then checks the text it
    // printed. _Exit skips static destructors and exit handlers.
    EXPECT_EXIT(
        {
            World world;
            WebRequest r = WebText::get("http://127.0.0.1:9/text");
            for (int i = 0; i < 10 && !r.done(); ++i) world.frame(1.0 / 60.0);
            WebRequest again = WebText::get("http://127.0.0.1:9/text");
            for (int i = 0; i < 10 && !again.done(); ++i) world.frame(1.0 / 60.0);
            std::fprintf(stderr, "%s\n", r.error().c_str());
            std::_Exit(r.done() && !r.ok() && again.done() && again.error() == r.error() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "^the network library could not be loaded \\(" + (broken.dir() / "libcurl.so.4").string() +
            ": file too short\\)\n$");
}

}  // namespace
}  // namespace pd
