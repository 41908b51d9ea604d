#pragma once
// The synthesiser behind the AudioLibrary: a recipe per sound, built from a
// few voices (tones, noise, filters, envelopes). Loops are written
// circularly, so what rings past the end continues at the start and the loop
// point does not click.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace pd::synth {

struct Recipe {
    std::string name;
    bool loop;
};

const std::vector<Recipe>& recipes();
struct Layout {
    int channels = 1;
    int frames = 0;
};
// What the named sound will be, without making it; false for a name without a recipe.
bool layout(const std::string& name, int sampleRate, Layout& out);
// nullptr for a name without a recipe.
std::shared_ptr<const AudioClip> make(const std::string& name, int sampleRate);
// The clip with its samples made when they are first read; nullptr for a name without a recipe.
std::shared_ptr<const AudioClip> describe(const std::string& name, int sampleRate);

}  // namespace pd::synth
