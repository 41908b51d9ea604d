#pragma once
// Fetching a short text from the web (news, event dates, a remote setting)
// without ever holding up a frame: libcurl's multi interface, advanced once a
// frame by the World's input hook. Results arrive on the main thread, before
// that frame's updates and routines run.
//
//   WebRequest req = WebText::get("https://paradrop.example/news.txt");
//   co_await req.wait();            // from a timed routine
//   if (req.ok()) show(req.text()); else Log::error(req.error());
//
// Only http and https, for the address and for every redirect. The whole
// exchange has a time limit (10 s unless set), and an answer longer than
// maxBodyBytes, or with headers over maxHeaderBytes, is an error. An address that can't be fetched (another
// scheme, garbage) is an error result at the next poll, not inside get().

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/coroutine.h"

namespace pd {

namespace web_text_detail {
struct Request;
class Client;
}  // namespace web_text_detail

class WebRequest {
public:
    // Stands for no request: done, with an error.
    WebRequest() = default;

    bool done() const;
    // Done with a 2xx answer that fit.
    bool ok() const;
    // The body when ok, otherwise empty.
    const std::string& text() const;
    // Why it failed, when done and not ok.
    const std::string& error() const;
    // The last HTTP status received; 0 when no answer came.
    long status() const;
    const std::string& url() const;

    // Stops the request; it is done with the error "cancelled" and its
    // callback never runs.
    void cancel();

    // co_await request.wait() in a timed routine resumes once it is done.
    struct Done {
        std::shared_ptr<const web_text_detail::Request> request;
        bool operator()() const;
    };
    WaitUntilT<Done> wait() const { return WaitUntil(Done{state_}); }

private:
    friend class WebText;
    friend class web_text_detail::Client;
    explicit WebRequest(std::shared_ptr<web_text_detail::Request> state) : state_(std::move(state)) {}
    std::shared_ptr<web_text_detail::Request> state_;
};

struct WebTextOptions {
    // The whole request, from connecting to the last byte.
    double timeoutSeconds = 10.0;
};

class WebText {
public:
    static constexpr std::size_t maxBodyBytes = 64 * 1024;
    // All header lines of one answer together; more is an error, as is one
    // line longer than the network library takes.
    static constexpr std::size_t maxHeaderBytes = 64 * 1024;
    using Callback = std::function<void(const WebRequest&)>;

    // Starts a GET in the current World. `onDone` runs from the frame poll
    // once the request is done (not when cancelled).
    static WebRequest get(std::string url, Callback onDone = {}, WebTextOptions options = {});
};

}  // namespace pd
