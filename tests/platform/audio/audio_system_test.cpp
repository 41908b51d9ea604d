#include "platform/audio/audio_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audio/null_audio_backend.h"
#include "platform/core/log.h"
#include "support/broken_library.h"

namespace pd {
namespace {

// Run in the child of a death test: starts the sound system with the
// terminal showing status lines, and exits 0 when it ran silent after one
// warning line.
[[noreturn]] void startSilentAndExit() {
    LogCapture log;
    Log::setEcho(true);
    Log::setEchoLevel(LogLevel::Status);
    AudioSystem::init(false);
    const bool silent = AudioSystem::nullBackend() != nullptr;
    int warnings = 0;
    for (const LogLine& l : log.lines()) warnings += l.level >= LogLevel::Warning;
    AudioSystem::shutdown();
    std::fflush(stdout);
    std::_Exit(silent && warnings == 1 ? 0 : 1);
}

// Without a sound card the sound libraries print a dozen lines of their own
// to standard error; the player is told in one line, and the rest goes into
// the log as information. Run in a child process: the sound library reads its
// settings once per process, and here it is made to find no device at all.
TEST(AudioSystemDeathTest, NoSoundDeviceIsOneLineOnTheTerminal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("ALSOFT_DRIVERS", "alsa", 1);
            ::setenv("ALSA_CONFIG_PATH", "/nonexistent/paradrop-alsa.conf", 1);
            startSilentAndExit();
        },
        ::testing::ExitedWithCode(0), "^audio: no sound device; running silent\n$");
}

// OpenAL is loaded only when the sound device is opened; without a usable
// library the game says so in one line and runs silent, as without a device.
TEST(AudioSystemDeathTest, NoSoundLibraryIsOneLineAndSilence) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const test::BrokenLibrary broken("libopenal.so.1");
    EXPECT_EXIT(startSilentAndExit(), ::testing::ExitedWithCode(0),
                "^audio: no sound library \\(" + (broken.dir() / "libopenal.so.1").string() +
                    ": file too short\\); running silent\n$");
}

}  // namespace
}  // namespace pd
