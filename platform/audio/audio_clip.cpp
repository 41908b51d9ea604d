#include "platform/audio/audio_clip.h"

#include "platform/core/log.h"

namespace pd {

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<std::int16_t> samples)
    : name_(std::move(name)), channels_(channels), frequency_(frequency), data_(std::move(samples)) {}

std::shared_ptr<const AudioClip> AudioClip::create(std::string name, int channels, int frequency,
                                                   std::vector<std::int16_t> samples) {
    if ((channels != 1 && channels != 2) || frequency <= 0) {
        Log::error("AudioClip '" + name + "': " + std::to_string(channels) + " channels at " +
                   std::to_string(frequency) + " Hz is not a clip the game can play");
        return nullptr;
    }
    samples.resize(samples.size() - samples.size() % static_cast<std::size_t>(channels));
    return std::shared_ptr<const AudioClip>(new AudioClip(std::move(name), channels, frequency, std::move(samples)));
}

}  // namespace pd
