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
// nullptr for a name without a recipe.
std::shared_ptr<const AudioClip> make(const std::string& name, int sampleRate);

}  // namespace pd::synth
