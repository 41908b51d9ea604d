#pragma once
// Chooses what plays the game's sound. Headless runs and tests use the null
// backend; the game opens the sound device and, when there is none, runs
// silent on the null backend (one warning line; what the sound libraries
// print meanwhile goes into the log as information) rather than failing to start.
// Until init, the null backend is in place.

#include <cstdint>

#include "platform/audio/audio_backend.h"

namespace pd {

class NullAudioBackend;

class AudioSystem {
public:
    // With a device (not headless) the game's clips start being made on a
    // background thread (AudioLibrary), so neither start-up nor a sound waits
    // for them; headless runs make each clip when it is first played.
    static void init(bool headless);
    // Back to a fresh null backend; the device, if any, is closed.
    static void shutdown();

    static AudioBackend& backend();
    // The null backend in use, or nullptr while a device plays.
    static NullAudioBackend* nullBackend();
    // Changes whenever the backend is replaced, so voices of the old one are dropped.
    static std::uint32_t generation();
};

}  // namespace pd
