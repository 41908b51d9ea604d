/*
 * Answers HTTP requests from a background thread, so a test can fetch from it while running its
 * own loop. The constructor binds and listens before it starts the thread, so url() works as soon
 * as construction has succeeded. serve() accepts a connection, readPath() extracts the path, and
 * the matching Route writes the answer before the socket is closed. The loops poll for 20 ms at a
 * time and recheck running(), which is how they notice the destructor or the deadline.
 */
#pragma once
// An HTTP server on 127.0.0.1 (a free port) for tests of what the game
// fetches from the web.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>

namespace pd::test {

// An HTTP server on 127.0.0.1 (a free port) that answers one connection at
// a time from a table of routes. It stops by itself after `lifetime` at the
// latest, and when it goes out of scope.
class LocalServer {
public:
    using Route = std::function<void(LocalServer&, int fd)>;

    // The lifetime counts from construction, so all requests of a test share it. Keys must equal
    // the whole request path, query included.
    explicit LocalServer(std::map<std::string, Route> routes,
                         std::chrono::seconds lifetime = std::chrono::seconds(20))
        : routes_(std::move(routes)), until_(std::chrono::steady_clock::now() + lifetime) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // sin_port is still zero, so bind() picks a free port and getsockname() writes it back
        // into addr.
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
        // Joined before listen_ is closed, since the thread may still be polling it. After a
        // failed setup there is no thread to join.
        if (thread_.joinable()) thread_.join();
        if (listen_ >= 0) ::close(listen_);
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    bool running() const { return !stop_ && std::chrono::steady_clock::now() < until_; }

    // Sends all of `data`; false once the client has gone or the server stops.
    bool send(int fd, std::string_view data) {
        while (!data.empty() && running()) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that
            // would end the test program. A partial send is normal; the rest goes out on the next
            // turn.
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

    // Each header in `extra` must end with its own \r\n, because the final \r\n here is the blank
    // line that closes the head.
    static std::string head(int status, const std::string& extra) {
        return "HTTP/1.1 " + std::to_string(status) + " Test\r\nConnection: close\r\n" + extra + "\r\n";
    }
    static Route reply(int status, std::string type, std::string body) {
        // Captures by value, because the Route runs long after the arguments of reply() are gone.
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
        // The whole text is searched each time, so a blank line split across two reads is still
        // found. The size limit stops a head that never ends.
        while (running() && request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        // For "GET /page HTTP/1.1" the spaces are at 3 and 9, giving substr(4, 5), "/page". With
        // no space, start + 1 wraps to 0, the second search fails too, and the path is empty.
        const auto start = request.find(' ');
        const auto end = request.find(' ', start + 1);
        return start == std::string::npos || end == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
    }

    std::map<std::string, Route> routes_;
    std::chrono::steady_clock::time_point until_;
    std::atomic<bool> stop_{false};
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace pd::test
