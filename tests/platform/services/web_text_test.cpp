#include "platform/services/web_text.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace pd {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// An HTTP server on 127.0.0.1 (a free port) that answers one connection at
// a time from a table of routes. It stops by itself after `lifetime` at the
// latest, and when it goes out of scope.
class LocalServer {
public:
    using Route = std::function<void(LocalServer&, int fd)>;

    explicit LocalServer(std::map<std::string, Route> routes, std::chrono::seconds lifetime = 20s)
        : routes_(std::move(routes)), until_(Clock::now() + lifetime) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_, 8) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            ADD_FAILURE() << "no local test server";
            return;
        }
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LocalServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listen_ >= 0) ::close(listen_);
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    bool running() const { return !stop_ && Clock::now() < until_; }

    // Sends all of `data`; false once the client has gone or the server stops.
    bool send(int fd, std::string_view data) {
        while (!data.empty() && running()) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return data.empty();
    }
    // Says nothing until the client hangs up.
    void holdUntilClientLeaves(int fd) {
        char buf[256];
        while (running()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0) return;
        }
    }

    static std::string head(int status, const std::string& extra) {
        return "HTTP/1.1 " + std::to_string(status) + " Test\r\nConnection: close\r\n" + extra + "\r\n";
    }
    static Route reply(int status, std::string type, std::string body) {
        return [=](LocalServer& s, int fd) {
            s.send(fd, head(status,
                            "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") +
                           body);
        };
    }
    static Route redirect(std::string location) {
        return [=](LocalServer& s, int fd) {
            s.send(fd, head(302, "Location: " + location + "\r\nContent-Length: 0\r\n"));
        };
    }

private:
    void serve() {
        while (running()) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            const std::string path = readPath(fd);
            if (auto it = routes_.find(path); it != routes_.end()) {
                it->second(*this, fd);
            } else {
                reply(404, "text/plain", "not here")(*this, fd);
            }
            ::close(fd);
        }
    }
    // The path of the request line, once the whole head has arrived.
    std::string readPath(int fd) {
        std::string request;
        char buf[1024];
        while (running() && request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        const auto start = request.find(' ');
        const auto end = request.find(' ', start + 1);
        return start == std::string::npos || end == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
    }

    std::map<std::string, Route> routes_;
    Clock::time_point until_;
    std::atomic<bool> stop_{false};
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
};

class WebTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A proxy set in the environment must not take the local requests elsewhere.
        ::setenv("no_proxy", "127.0.0.1", 1);
        ::setenv("NO_PROXY", "127.0.0.1", 1);
    }

    // Runs frames until the request is done or `bound` of wall time has
    // passed; returns the longest frame.
    Clock::duration pumpUntilDone(const WebRequest& r, Clock::duration bound = 8s) {
        Clock::duration longest{};
        const auto until = Clock::now() + bound;
        while (!r.done() && Clock::now() < until) {
            const auto start = Clock::now();
            world.frame(1.0 / 60.0);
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
    struct Case {
        const char* path;
        bool ok;
        std::string expected;  // the text, or a part of the error
        long status;
        double timeout = 10.0;
    };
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
        EXPECT_FALSE(r.done());
        const auto start = Clock::now();
        const auto longestFrame = pumpUntilDone(r);
        ASSERT_TRUE(r.done());
        EXPECT_LT(longestFrame, 500ms);
        EXPECT_EQ(r.ok(), c.ok) << r.error();
        EXPECT_EQ(r.status(), c.status);
        if (c.ok) {
            EXPECT_EQ(r.text(), c.expected);
            EXPECT_TRUE(r.error().empty());
        } else {
            EXPECT_NE(r.error().find(c.expected), std::string::npos) << r.error();
            EXPECT_TRUE(r.text().empty());
        }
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
        EXPECT_FALSE(r.done());
        EXPECT_EQ(calls, 0);
        world.frame(1.0 / 60.0);
        ASSERT_TRUE(r.done());
        EXPECT_EQ(r.error(), c.error);
        EXPECT_EQ(calls, 1);
        world.frame(1.0 / 60.0);
        EXPECT_EQ(calls, 1);
    }
}

// A behaviour that fetches in a timed routine, as game code does.
class NewsTicker : public Component {
public:
    std::string shown;
    bool finished = false;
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
    while ((!ticker->finished || !viaCallback.done()) && Clock::now() < until) {
        world.frame(1.0 / 60.0);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(ticker->shown, kText);
    world.frame(1.0 / 60.0);
    EXPECT_EQ(delivered, std::vector<std::string>{kHtml});
}

TEST_F(WebTextTest, ACancelledRequestEndsAtOnceAndNeverCallsBack) {
    LocalServer server(routes());
    int calls = 0;
    WebRequest r = WebText::get(server.url("/silent"), [&](const WebRequest&) { ++calls; });
    for (int i = 0; i < 10; ++i) world.frame(1.0 / 60.0);
    ASSERT_FALSE(r.done());
    r.cancel();
    EXPECT_TRUE(r.done());
    EXPECT_EQ(r.error(), "cancelled");
    for (int i = 0; i < 10; ++i) world.frame(1.0 / 60.0);
    EXPECT_EQ(calls, 0);

    // A refused address cancelled before its poll is just as quiet.
    WebRequest refused = WebText::get("file:///etc/passwd", [&](const WebRequest&) { ++calls; });
    refused.cancel();
    world.frame(1.0 / 60.0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(refused.error(), "cancelled");
}

}  // namespace
}  // namespace pd
