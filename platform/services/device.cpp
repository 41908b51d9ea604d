/*
 * Answers questions about the machine and the application from one State shared by the whole
 * process. Screen size and dpi are plain stored values whose setters refuse bad input and keep the
 * old one. The names are read from app.json on first use unless loadSettings ran before, and
 * memory is measured anew on each call unless an override is set.
 */
#include "platform/services/device.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/log.h"

namespace pd {
namespace {

struct State {
    int width = 1280;
    int height = 720;
    float dpi = 96.0f;
    int memoryOverrideMB = 0;
    bool settingsRead = false;
    std::string applicationIdentifier = "com.paradrop.game";
    std::string productName = "Paradrop";
    std::function<void()> haptics;
};

State& state() {
    static State s;
    return s;
}

void ensureSettings() {
    if (!state().settingsRead) Device::loadSettings(std::filesystem::path(PD_SOURCE_DIR) / "data");
}

// MemTotal from /proc/meminfo, in kB.
long long memInfoKb() {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemTotal:", 0) != 0) continue;
        // Skips the 9 characters of "MemTotal:"; reading the number skips the padding after it. A
        // line with 16384000 kB gives 16384000, which systemMemorySize turns into 16000 MB.
        std::istringstream fields(line.substr(9));
        long long kb = 0;
        if (fields >> kb && kb > 0) return kb;
    }
    // Zero tells the caller to try sysconf instead.
    return 0;
}

}  // namespace

int Device::systemMemorySize() {
    if (state().memoryOverrideMB > 0) return state().memoryOverrideMB;
    long long mb = memInfoKb() / 1024;
    if (mb <= 0) {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        // Widened before multiplying so a 32-bit long can't overflow: 4194304 pages of 4096 bytes
        // make 16384 MB.
        if (pages > 0 && pageSize > 0) mb = static_cast<long long>(pages) * pageSize / (1024 * 1024);
    }
    // The result is 0 when neither source gave a figure, and is capped at the largest 32-bit int.
    return static_cast<int>(std::clamp(mb, 0LL, 2147483647LL));
}

void Device::setSystemMemorySize(int mb) { state().memoryOverrideMB = mb > 0 ? mb : 0; }

int Device::screenWidth() { return state().width; }
int Device::screenHeight() { return state().height; }
float Device::dpi() { return state().dpi; }

void Device::setScreen(int width, int height) {
    if (width <= 0 || height <= 0) {
        Log::error("Device: screen " + std::to_string(width) + "x" + std::to_string(height) + " is not a size; unchanged");
        return;
    }
    state().width = width;
    state().height = height;
}

void Device::setDpi(float dpi) {
    // Written as a negated test so that NaN, which fails every comparison, is refused too;
    // isfinite catches infinity.
    if (!(dpi > 0.0f) || !std::isfinite(dpi)) {
        Log::error("Device: dpi " + std::to_string(dpi) + " is not positive; unchanged");
        return;
    }
    state().dpi = dpi;
}

bool Device::loadSettings(const std::filesystem::path& dataRoot) {
    State& s = state();
    // Set before the file is opened, so a failed read counts as well: the error is logged once,
    // not at each request for a name.
    s.settingsRead = true;
    const std::filesystem::path path = dataRoot / "app.json";
    std::ifstream in(path);
    if (!in) {
        Log::error("Device: " + path.string() + " can't be read; the names stay as they were");
        return false;
    }
    // With exceptions off, a syntax error gives a discarded value, which the object check below
    // turns away.
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) {
        Log::error("Device: " + path.string() + " is not a JSON object; the names stay as they were");
        return false;
    }
    // All or nothing: a file with one bad name changes neither.
    std::string id = s.applicationIdentifier, product = s.productName;
    bool ok = true;
    // A missing key is no error and keeps its current name, so an empty object succeeds. Both keys
    // are read even if the first is bad, so each gets its own error line.
    auto read = [&](const char* key, std::string& into) {
        auto it = json.find(key);
        if (it == json.end()) return;
        if (it->is_string() && !it->get<std::string>().empty()) {
            into = it->get<std::string>();
        } else {
            Log::error("Device: " + path.string() + ": " + key + " should be a non-empty string");
            ok = false;
        }
    };
    read("applicationIdentifier", id);
    read("productName", product);
    if (ok) {
        s.applicationIdentifier = std::move(id);
        s.productName = std::move(product);
    }
    return ok;
}

// The reference stays valid for the whole run, but a later loadSettings can change the text behind
// it.
const std::string& Device::applicationIdentifier() {
    ensureSettings();
    return state().applicationIdentifier;
}

const std::string& Device::productName() {
    ensureSettings();
    return state().productName;
}

void Device::vibrate() {
    if (state().haptics) {
        state().haptics();
    } else {
        Log::info("device: vibrate");
    }
}

// An empty function brings back the log line in vibrate.
void Device::setHaptics(std::function<void()> haptics) { state().haptics = std::move(haptics); }

}  // namespace pd
