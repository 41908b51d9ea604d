#include "platform/audio/audio_library.h"

#include <map>
#include <set>

#include "platform/audio/audio_synth.h"
#include "platform/core/log.h"

namespace pd {
namespace {

struct Cache {
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;
    std::set<std::string, std::less<>> reported;
    bool complete = false;
};

Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace

void AudioLibrary::preload() {
    Cache& c = cache();
    if (c.complete) return;
    for (const auto& r : synth::recipes())
        if (!c.clips.count(r.name)) c.clips.emplace(r.name, synth::make(r.name, sampleRate));
    c.complete = true;
}

std::shared_ptr<const AudioClip> AudioLibrary::get(const std::string& name) {
    preload();
    Cache& c = cache();
    if (auto it = c.clips.find(name); it != c.clips.end()) return it->second;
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
