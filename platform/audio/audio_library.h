#pragma once
// The game's sounds by name. Nothing is read from files: the synthesiser
// makes every clip the first time the library is used (AudioSystem::init
// does that at start-up) and the same clips are handed out from then on.
// Making them is deterministic: the same samples on every run.
//
// One-shots: shot, sniper_shot, grenade_blast, knife, click, level_complete,
// level_fail, radio_1, radio_2, radio_3 (short voice-like radio chirps),
// parachute_open, landing_rustle.
// Loops (seamless): menu_music (stereo), mission_music, aircraft_drone, wind,
// engine.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace pd {

class AudioLibrary {
public:
    // nullptr for a name the game has no sound for (one error line per name).
    static std::shared_ptr<const AudioClip> get(const std::string& name);
    static void preload();
    static const std::vector<std::string>& names();
    static bool loops(const std::string& name);
    // Made now, outside the cache; nullptr for unknown names.
    static std::shared_ptr<const AudioClip> synthesize(const std::string& name);

    static constexpr int sampleRate = 22050;
};

}  // namespace pd
