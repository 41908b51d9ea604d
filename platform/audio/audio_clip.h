#pragma once
// Sound as the game holds it: 16-bit PCM, mono or stereo (interleaved), at a
// sample rate. Clips are shared and never change once made.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pd {

class AudioClip {
public:
    // nullptr (and an error line) unless channels is 1 or 2 and the rate is
    // positive; samples past the last whole frame are dropped.
    static std::shared_ptr<const AudioClip> create(std::string name, int channels, int frequency,
                                                   std::vector<std::int16_t> samples);
    // A clip whose length is known now and whose samples are made the first
    // time they are read, once, by whichever thread reads them first: a run
    // that never plays to a device never makes them. What make returns is
    // cut or padded with silence to `frames`.
    static std::shared_ptr<const AudioClip> deferred(std::string name, int channels, int frequency, int frames,
                                                     std::function<std::vector<std::int16_t>()> make);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Frames: samples per channel.
    int samples() const { return frames_; }
    // Seconds.
    float length() const { return static_cast<float>(samples()) / static_cast<float>(frequency_); }
    const std::vector<std::int16_t>& data() const;

private:
    AudioClip(std::string name, int channels, int frequency, std::vector<std::int16_t> samples);

    std::string name_;
    int channels_;
    int frequency_;
    int frames_;
    mutable std::once_flag made_;
    mutable std::function<std::vector<std::int16_t>()> make_;
    mutable std::vector<std::int16_t> data_;
};

}  // namespace pd
