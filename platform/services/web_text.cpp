#include "platform/services/web_text.h"

// The calls go through pointers loaded at run time (below), which curl's
// option type checks, made as macros over the function names, cannot wrap.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/core/shared_library.h"
#include "platform/services/ads_service_hook.h"

namespace pd {
namespace web_text_detail {

struct Request {
    std::string url;
    std::string body;
    std::string error;
    long status = 0;
    bool done = false;
    bool tooLarge = false;
    std::size_t headerBytes = 0;  // of the answer being read (redirects start again)
    bool headersDone = false;
    bool headersTooLarge = false;
    double timeoutSeconds = WebTextOptions{}.timeoutSeconds;
    WebText::Callback onDone;
    CURL* easy = nullptr;
    Client* client = nullptr;  // while it is in a client's hands
    char curlError[CURL_ERROR_SIZE] = {};
};

namespace {

const std::string kEmpty;

// libcurl and its TLS libraries are loaded at the first request, not with the
// program: most runs never fetch anything. The headers give the types only.
#define PD_CURL_FUNCTIONS(X)                                                                              \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_cleanup) X(curl_easy_setopt) X(curl_easy_getinfo)   \
    X(curl_easy_strerror) X(curl_multi_init) X(curl_multi_cleanup) X(curl_multi_add_handle)                \
    X(curl_multi_remove_handle) X(curl_multi_perform) X(curl_multi_info_read) X(curl_url) X(curl_url_set)  \
    X(curl_url_get) X(curl_url_cleanup) X(curl_free)

struct Curl {
#define PD_CURL_POINTER(f) decltype(&::f) f = nullptr;
    PD_CURL_FUNCTIONS(PD_CURL_POINTER)
#undef PD_CURL_POINTER
    std::string error;  // why the library is not there; empty when it is

    static const Curl& get() {
        static const Curl loaded = load();
        return loaded;
    }
    bool ok() const { return error.empty(); }

private:
    static Curl load() {
        Curl c;
        std::string why;
        std::optional<SharedLibrary> lib = SharedLibrary::open("libcurl.so.4", why);
        bool bound = lib.has_value();
#define PD_CURL_BIND(f) bound = bound && lib->bind(c.f, #f, why);
        PD_CURL_FUNCTIONS(PD_CURL_BIND)
#undef PD_CURL_BIND
        if (!bound) {
            c = Curl{};
            c.error = "the network library could not be loaded (" + why + ")";
        } else if (c.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            c.error = "the network library could not start";
        }
        return c;
    }
};
#undef PD_CURL_FUNCTIONS

std::string lowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Why `url` may not be fetched; empty when it may.
std::string refusal(const Curl& curl, const std::string& url) {
    if (url.find('\0') != std::string::npos) return "not a valid address";
    CURLU* parsed = curl.curl_url();
    if (!parsed) return "out of memory";
    std::string problem;
    char* scheme = nullptr;
    if (curl.curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl.curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
        problem = "not a valid address";
    } else if (const std::string s = lowerCase(scheme); s != "http" && s != "https") {
        problem = "only http and https addresses can be fetched, not " + s;
    }
    curl.curl_free(scheme);
    curl.curl_url_cleanup(parsed);
    return problem;
}

// Keeps at most maxBodyBytes; anything more ends the transfer with an error.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    const size_t n = size * count;
    if (n > WebText::maxBodyBytes - r->body.size()) {
        r->tooLarge = true;
        return 0;
    }
    r->body.append(data, n);
    return n;
}

// Counts the header lines of each answer; past maxHeaderBytes the transfer ends.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    const size_t n = size * count;
    if (r->headersDone) {  // the next answer of a redirect
        r->headersDone = false;
        r->headerBytes = 0;
    }
    if (n > WebText::maxHeaderBytes - std::min(r->headerBytes, WebText::maxHeaderBytes)) {
        r->headersTooLarge = true;
        return 0;
    }
    r->headerBytes += n;
    if (n == 2 && data[0] == '\r' && data[1] == '\n') r->headersDone = true;
    return n;
}

std::string secondsText(double s) {
    std::string t = std::to_string(s);
    t.erase(t.find_last_not_of('0') + 1);
    if (t.back() == '.') t.pop_back();
    return t;
}

}  // namespace

// The transfers of one World.
class Client {
public:
    static constexpr FrameHook pollAt = FrameHook::Input;

    Client() : curl_(Curl::get()) { multi_ = curl_.ok() ? curl_.curl_multi_init() : nullptr; }

    ~Client() {
        for (auto& r : running_) {
            curl_.curl_multi_remove_handle(multi_, r->easy);
            curl_.curl_easy_cleanup(r->easy);
            r->easy = nullptr;
            finish(*r, "cancelled: the game ended");
        }
        for (auto& r : failing_) finish(*r, r->error);
        if (multi_) curl_.curl_multi_cleanup(multi_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void start(const std::shared_ptr<Request>& r) {
        r->client = this;
        if (!curl_.ok()) return failNextPoll(r, curl_.error);
        if (std::string why = refusal(curl_, r->url); !why.empty()) return failNextPoll(r, why);
        if (!multi_) return failNextPoll(r, "the network library could not start");
        CURL* e = curl_.curl_easy_init();
        if (!e) return failNextPoll(r, "out of memory");
        const long timeoutMs = std::max(1L, std::lround(r->timeoutSeconds * 1000.0));
        bool set = true;
        auto opt = [&](CURLoption o, auto value) { set = set && curl_.curl_easy_setopt(e, o, value) == CURLE_OK; };
        opt(CURLOPT_URL, r->url.c_str());
        opt(CURLOPT_PRIVATE, static_cast<void*>(r.get()));
        opt(CURLOPT_ERRORBUFFER, r->curlError);
        opt(CURLOPT_WRITEFUNCTION, &onBody);
        opt(CURLOPT_WRITEDATA, static_cast<void*>(r.get()));
        opt(CURLOPT_HEADERFUNCTION, &onHeader);
        opt(CURLOPT_HEADERDATA, static_cast<void*>(r.get()));
        opt(CURLOPT_PROTOCOLS_STR, "http,https");
        opt(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        opt(CURLOPT_FOLLOWLOCATION, 1L);
        opt(CURLOPT_MAXREDIRS, 5L);
        opt(CURLOPT_TIMEOUT_MS, timeoutMs);
        opt(CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
        // Timeouts by signal would reach the game's own threads and handlers.
        opt(CURLOPT_NOSIGNAL, 1L);
        // A declared length over the cap is refused before any of it arrives.
        opt(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(WebText::maxBodyBytes));
        // The cap counts unpacked bytes, so a small compressed answer can't blow up.
        opt(CURLOPT_ACCEPT_ENCODING, "");
        opt(CURLOPT_USERAGENT, "Paradrop");
        // Without the protocol limits the request must not go out at all.
        if (!set || curl_.curl_multi_add_handle(multi_, e) != CURLM_OK) {
            curl_.curl_easy_cleanup(e);
            return failNextPoll(r, "the request could not be set up");
        }
        r->easy = e;
        running_.push_back(r);
    }

    void cancel(Request& r) {
        if (r.easy) {
            curl_.curl_multi_remove_handle(multi_, r.easy);
            curl_.curl_easy_cleanup(r.easy);
            r.easy = nullptr;
        }
        std::erase_if(running_, [&](const auto& p) { return p.get() == &r; });
        std::erase_if(failing_, [&](const auto& p) { return p.get() == &r; });
        r.onDone = nullptr;
        finish(r, "cancelled");
    }

    void poll() {
        std::vector<std::shared_ptr<Request>> completed;
        completed.swap(failing_);
        for (auto& r : completed) finish(*r, r->error);
        if (!running_.empty()) {
            int stillRunning = 0;
            curl_.curl_multi_perform(multi_, &stillRunning);
            int queued = 0;
            while (CURLMsg* msg = curl_.curl_multi_info_read(multi_, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = std::find_if(running_.begin(), running_.end(),
                                       [&](const auto& p) { return p->easy == msg->easy_handle; });
                if (it == running_.end()) continue;
                std::shared_ptr<Request> r = *it;
                running_.erase(it);
                const CURLcode result = msg->data.result;
                curl_.curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &r->status);
                curl_.curl_multi_remove_handle(multi_, r->easy);
                curl_.curl_easy_cleanup(r->easy);
                r->easy = nullptr;
                finish(*r, errorFor(*r, result));
                completed.push_back(std::move(r));
            }
        }
        // Callbacks last: one may start new requests or cancel others.
        for (auto& r : completed) {
            WebText::Callback callback = std::move(r->onDone);
            r->onDone = nullptr;
            if (callback) callback(WebRequest(r));
        }
    }

private:
    void failNextPoll(const std::shared_ptr<Request>& r, std::string why) {
        r->error = std::move(why);
        failing_.push_back(r);
    }

    static void finish(Request& r, std::string error) {
        r.error = std::move(error);
        if (!r.error.empty()) r.body.clear();
        r.client = nullptr;
        r.done = true;
    }

    static std::string errorFor(const Request& r, CURLcode result) {
        if (r.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
            return "the answer is larger than " + std::to_string(WebText::maxBodyBytes / 1024) + " KiB";
        // A header line too long for curl's buffer ends the transfer as "out of
        // memory" before our callback sees it.
        if (r.headersTooLarge || (result == CURLE_OUT_OF_MEMORY && r.headerBytes > 0 && !r.headersDone))
            return "the answer's headers are larger than " + std::to_string(WebText::maxHeaderBytes / 1024) + " KiB";
        if (result == CURLE_OPERATION_TIMEDOUT) return "no answer within " + secondsText(r.timeoutSeconds) + " s";
        if (result != CURLE_OK) return r.curlError[0] ? r.curlError : Curl::get().curl_easy_strerror(result);
        if (r.status < 200 || r.status > 299) return "HTTP " + std::to_string(r.status);
        return {};
    }

    const Curl& curl_;
    CURLM* multi_ = nullptr;
    std::vector<std::shared_ptr<Request>> running_;
    std::vector<std::shared_ptr<Request>> failing_;  // refused in get(): reported at the next poll
};

}  // namespace web_text_detail

using web_text_detail::Client;
using web_text_detail::kEmpty;

bool WebRequest::done() const { return !state_ || state_->done; }
bool WebRequest::ok() const { return state_ && state_->done && state_->error.empty(); }
const std::string& WebRequest::text() const { return state_ && ok() ? state_->body : kEmpty; }
const std::string& WebRequest::error() const {
    static const std::string none = "no request";
    if (!state_) return none;
    return state_->done ? state_->error : kEmpty;
}
long WebRequest::status() const { return state_ ? state_->status : 0; }
const std::string& WebRequest::url() const { return state_ ? state_->url : kEmpty; }

void WebRequest::cancel() {
    if (!state_ || state_->done) return;
    if (Client* c = state_->client) c->cancel(*state_);
}

bool WebRequest::Done::operator()() const { return !request || request->done; }

WebRequest WebText::get(std::string url, Callback onDone, WebTextOptions options) {
    auto r = std::make_shared<web_text_detail::Request>();
    r->url = std::move(url);
    r->onDone = std::move(onDone);
    // Nonsense falls back to the usual limit; anything longer than a day is a day.
    const double t = options.timeoutSeconds;
    r->timeoutSeconds = std::isfinite(t) && t > 0 ? std::min(t, 86400.0) : WebTextOptions{}.timeoutSeconds;
    service_detail::perWorld<Client>(World::current()).start(r);
    return WebRequest(r);
}

}  // namespace pd
