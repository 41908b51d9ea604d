/*
 * Builds clips either from finished samples or from a function run on first read. Both factories
 * check the format first, which keeps the constructor's division by channels away from zero. A
 * deferred clip reports its length from the given frame count while its samples wait for data().
 */
#include "platform/audio/audio_clip.h"

#include "platform/core/log.h"

namespace pd {

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<std::int16_t> samples)
    : name_(std::move(name)),
      channels_(channels),
      frequency_(frequency),
      frames_(static_cast<int>(samples.size()) / channels),
      data_(std::move(samples)) {}

namespace {
bool playable(const std::string& name, int channels, int frequency) {
    if ((channels == 1 || channels == 2) && frequency > 0) return true;
    Log::error("AudioClip '" + name + "': " + std::to_string(channels) + " channels at " + std::to_string(frequency) +
               " Hz is not a clip the game can play");
    return false;
}
}  // namespace

std::shared_ptr<const AudioClip> AudioClip::create(std::string name, int channels, int frequency,
                                                   std::vector<std::int16_t> samples) {
    if (!playable(name, channels, frequency)) return nullptr;
    // Five stereo samples become four here, so the frame count the constructor derives covers the
    // whole buffer.
    samples.resize(samples.size() - samples.size() % static_cast<std::size_t>(channels));
    return std::shared_ptr<const AudioClip>(new AudioClip(std::move(name), channels, frequency, std::move(samples)));
}

std::shared_ptr<const AudioClip> AudioClip::deferred(std::string name, int channels, int frequency, int frames,
                                                     std::function<std::vector<std::int16_t>()> make) {
    if (!playable(name, channels, frequency) || !make) return nullptr;
    std::shared_ptr<AudioClip> clip(new AudioClip(std::move(name), channels, frequency, {}));
    clip->frames_ = frames > 0 ? frames : 0;
    clip->make_ = std::move(make);
    return clip;
}

const std::vector<std::int16_t>& AudioClip::data() const {
    // If make_ throws, the flag stays unset and the next reader tries again.
    std::call_once(made_, [this] {
        if (!make_) return;
        data_ = make_();
        // The promised frame count wins over what make_ returned, so lengths read earlier stay
        // true.
        data_.resize(static_cast<std::size_t>(frames_) * static_cast<std::size_t>(channels_), 0);
        make_ = nullptr;
    });
    return data_;
}

}  // namespace pd
