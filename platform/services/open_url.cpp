#include "platform/services/open_url.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/ads_service_hook.h"

namespace pd {
namespace {

bool g_headless = false;

std::vector<pid_t>& openers() {
    static std::vector<pid_t> pids;
    return pids;
}

// Collects openers that have ended, without waiting for the others.
void reap() {
    std::erase_if(openers(), [](pid_t pid) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || (r == -1 && errno == ECHILD);
    });
}

struct Reaper {
    static constexpr FrameHook pollAt = FrameHook::LateFrame;
    void poll() {
        if (!openers().empty()) reap();
    }
};

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The address for an error line, on one line whatever it holds.
std::string printable(const std::string& url) {
    std::string out = url;
    std::replace_if(
        out.begin(), out.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); }, '?');
    return out;
}

// Why `url` must not be opened; empty when it may.
std::string refusal(const std::string& url) {
    if (std::any_of(url.begin(), url.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); }))
        return "it holds control characters";
    // A scheme starts with a letter, so no address can pass for an option of xdg-open.
    const auto colon = url.find(':');
    const bool schemeOk = colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0])) &&
                          std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
                              return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                          });
    if (!schemeOk) return "it has no scheme";
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") {
        if (rest.size() < 3 || rest.compare(0, 2, "//") != 0 || rest[2] == '/') return "it names no host";
        return {};
    }
    if (scheme == "mailto" || scheme == "market") return rest.empty() ? "it is empty after the scheme" : "";
    return "only http, https, mailto and market addresses are opened";
}

bool spawnOpener(const std::string& url, pid_t& pid, int& error) {
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attr);
    // Nothing for it to read from the game's terminal.
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // It starts clean: no signals blocked or ignored by the game, and in a
    // group of its own so a Ctrl-C meant for the game leaves the browser be.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    error = posix_spawnp(&pid, program.c_str(), &files, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    return error == 0;
}

}  // namespace

bool openUrl(const std::string& url) {
    reap();
    if (std::string why = refusal(url); !why.empty()) {
        Log::error("open url: refused \"" + printable(url) + "\": " + why);
        return false;
    }
    if (g_headless) {
        Log::info("open url: " + url);
        return true;
    }
    pid_t pid = 0;
    int error = 0;
    if (!spawnOpener(url, pid, error)) {
        Log::error("open url: could not start xdg-open (" + std::string(std::strerror(error)) + ")");
        return false;
    }
    openers().push_back(pid);
    if (World* w = World::currentOrNull()) service_detail::perWorld<Reaper>(*w);
    Log::info("open url: opening " + url);
    return true;
}

void setHeadless(bool headless) { g_headless = headless; }
bool isHeadless() { return g_headless; }

int runningUrlOpeners() {
    reap();
    return static_cast<int>(openers().size());
}

}  // namespace pd
