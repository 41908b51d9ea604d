#pragma once
// The game's sounds by name. Nothing is read from files: the synthesiser
// makes each clip's samples once, the first time they are read (a device
// reads them when the clip first plays; headless runs never do), or earlier
// on a background thread (a windowed start begins that, so start-up never
// waits for sounds). The same clip is handed out from then on, its length
// known at once. Making them is deterministic: the same samples on every
// run, whoever made them.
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
    // Makes every clip now (the ones not made yet).
    static void preload();
    // Makes every clip on a thread of its own; reading a clip's samples waits
    // only for a clip that thread is making at that moment. Once per run.
    static void preloadInBackground();
    static const std::vector<std::string>& names();
    static bool loops(const std::string& name);
    // Made now, outside the cache; nullptr for unknown names.
    static std::shared_ptr<const AudioClip> synthesize(const std::string& name);

    static constexpr int sampleRate = 22050;
};

}  // namespace pd
