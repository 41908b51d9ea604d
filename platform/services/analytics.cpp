/*
 * Turns game events into single-line JSON records, holds them in memory and appends them to a
 * file. Recording an event also makes sure the current World has a hook that writes the waiting
 * lines at the end of its frame; closing writes them too. Events recorded before a file is open
 * wait, up to a limit, and go out with the first flush after opening.
 */
#include "platform/services/analytics.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/prefs/data_dir.h"
#include "platform/services/ads_service_hook.h"

namespace pd {
namespace {

struct State {
    std::string session;
    std::vector<std::string> waiting;
    std::ofstream out;
    std::filesystem::path path;
    bool droppedReported = false;
    bool writeFailed = false;  // so a broken disk logs once, not once a frame
};

State& state() {
    static State s;
    return s;
}

// Writes the waiting lines at the end of each frame of the World it belongs to.
struct FlushAtEndOfFrame {
    static constexpr FrameHook pollAt = FrameHook::EndOfFrame;
    void poll() { Analytics::flush(); }
};

// The float as the game wrote it (0.1f is 0.1, not 0.10000000149011612).
double shortest(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    double d = v;
    if (ec == std::errc()) std::from_chars(buf, end, d);
    return d;
}

void record(std::string_view name, std::optional<float> value) {
    State& s = state();
    // Bounds the memory used while no file is open. One error covers a run of drops, until a flush
    // or an open resets the flag.
    if (s.waiting.size() >= Analytics::maxWaiting) {
        if (!s.droppedReported) Log::error("analytics: too many events waiting for the file; dropping the rest");
        s.droppedReported = true;
        return;
    }
    World* world = World::currentOrNull();
    // Rounded to milliseconds, so 12.34567 is stored as 12.346; without a World the time is 0.
    const double time = world ? std::round(static_cast<double>(Time::realtimeSinceStartup()) * 1000.0) / 1000.0 : 0.0;
    nlohmann::ordered_json line;
    line["name"] = std::string(name);
    line["time"] = time;
    line["session"] = Analytics::sessionId();
    if (value) line["value"] = shortest(*value);
    // Invalid UTF-8 in a name is replaced instead of throwing, and line breaks are escaped, so a
    // record stays on one line.
    s.waiting.push_back(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // Adds the hook once per World. With no World, the line waits for a later flush.
    if (world) service_detail::perWorld<FlushAtEndOfFrame>(*world);
}

}  // namespace

bool Analytics::open(const std::filesystem::path& dataDir) {
    // Lines still waiting go to the old file if one is open; otherwise they stay for the new one.
    close();
    State& s = state();
    if (!ensureDataDirectory(dataDir)) return false;
    s.path = dataDir / "analytics.jsonl";
    s.out.open(s.path, std::ios::out | std::ios::app | std::ios::binary);
    if (!s.out) {
        // An unwritable data directory is told once, for the saves and this file.
        if (dataDirectoryWritable(dataDir)) Log::error("analytics: could not open " + s.path.string());
        // A fresh stream drops the error state of the failed open.
        s.out = std::ofstream();
        return false;
    }
    s.writeFailed = false;
    s.droppedReported = false;
    return true;
}

void Analytics::close() {
    flush();
    state().out.close();
}

bool Analytics::isOpen() { return state().out.is_open(); }

void Analytics::designEvent(std::string_view name) { record(name, std::nullopt); }

void Analytics::designEvent(std::string_view name, float value) {
    // JSON has no form for NaN or infinity.
    if (!std::isfinite(value)) {
        Log::error("analytics: event '" + std::string(name) + "' has a value that is not a number; dropped");
        return;
    }
    record(name, value);
}

void Analytics::flush() {
    State& s = state();
    // Without an open file the lines are kept, not dropped.
    if (!s.out.is_open() || s.waiting.empty()) return;
    for (const std::string& line : s.waiting) s.out << line << '\n';
    s.out.flush();
    if (!s.out) {
        if (!s.writeFailed) Log::error("analytics: could not write " + s.path.string() + "; events are lost");
        s.writeFailed = true;
        // Clears the error so the next flush tries the file again; this batch is still discarded
        // below.
        s.out.clear();
    }
    s.waiting.clear();
    s.droppedReported = false;
}

// Made on first use and kept for the life of the process, so reopening the file doesn't change it.
// 32 hex digits of 4 bits make 128 bits.
const std::string& Analytics::sessionId() {
    std::string& id = state().session;
    if (id.empty()) {
        std::random_device device;
        std::uniform_int_distribution<int> digit(0, 15);
        for (int i = 0; i < 32; ++i) id += "0123456789abcdef"[digit(device)];
    }
    return id;
}

}  // namespace pd
