#include "platform/audio/audio_library.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "platform/audio/audio_synth.h"
#include "platform/core/log.h"

namespace pd {
namespace {

// One slot per recipe, its clip described once by whoever asks first; the
// samples are made when first read (by a device, or the preload), once.
struct Slot {
    std::once_flag made;
    std::shared_ptr<const AudioClip> clip;
};

struct Cache {
    std::map<std::string, std::unique_ptr<Slot>, std::less<>> slots;
    std::mutex reportLock;
    std::set<std::string, std::less<>> reported;
    // Declared last, so it is joined before the slots it fills go away.
    std::thread background;

    Cache() {
        for (const auto& r : synth::recipes()) slots.emplace(r.name, std::make_unique<Slot>());
    }
    ~Cache() {
        if (background.joinable()) background.join();
    }
};

Cache& cache() {
    static Cache c;
    return c;
}

const std::shared_ptr<const AudioClip>& make(const std::string& name, Slot& slot) {
    std::call_once(slot.made, [&] { slot.clip = synth::describe(name, AudioLibrary::sampleRate); });
    return slot.clip;
}

void makeSamples(const std::string& name, Slot& slot) {
    if (const auto& clip = make(name, slot)) clip->data();
}

}  // namespace

void AudioLibrary::preload() {
    for (auto& [name, slot] : cache().slots) makeSamples(name, *slot);
}

void AudioLibrary::preloadInBackground() {
    Cache& c = cache();
    if (c.background.joinable()) return;
    try {
        c.background = std::thread([&c] {
            for (auto& [name, slot] : c.slots) makeSamples(name, *slot);
        });
    } catch (const std::system_error&) {
        // No thread to spare: each clip is made when first asked for.
    }
}

std::shared_ptr<const AudioClip> AudioLibrary::get(const std::string& name) {
    Cache& c = cache();
    if (auto it = c.slots.find(name); it != c.slots.end()) return make(it->first, *it->second);
    std::lock_guard guard(c.reportLock);
    if (c.reported.insert(name).second) Log::error("AudioLibrary: no sound '" + name + "'");
    return nullptr;
}

const std::vector<std::string>& AudioLibrary::names() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> n;
        for (const auto& r : synth::recipes()) n.push_back(r.name);
        return n;
    }();
    return all;
}

bool AudioLibrary::loops(const std::string& name) {
    for (const auto& r : synth::recipes())
        if (r.name == name) return r.loop;
    return false;
}

std::shared_ptr<const AudioClip> AudioLibrary::synthesize(const std::string& name) {
    return synth::make(name, sampleRate);
}

}  // namespace pd
