#pragma once
// Facts about the machine and the build the game runs as. The screen is set
// by the platform layer (a window, or the headless defaults 1280x720 at 96
// dpi); the application's names come from data/app.json:
//   {"applicationIdentifier": "com.paradrop.game", "productName": "Paradrop"}

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace pd {

class Device {
public:
    // Physical memory in MB.
    static int systemMemorySize();
    // Plays a device with this much memory (tests, low-end checks); 0 or less
    // reads the machine again.
    static void setSystemMemorySize(int mb);

    static int screenWidth();
    static int screenHeight();
    static float dpi();
    static void setScreen(int width, int height);
    static void setDpi(float dpi);

    // Reads app.json from `dataRoot`; a missing or broken file is an error
    // line and the names stay as they were (the defaults above at first).
    // Without a call, the source tree's data folder is read on first use.
    static bool loadSettings(const std::filesystem::path& dataRoot);
    static const std::string& applicationIdentifier();
    static const std::string& productName();
    static std::string_view runtimePlatform() { return "LinuxPlayer"; }

    // Shakes the device: through the haptics function the windowed layer sets,
    // or a log line "device: vibrate" without one.
    static void vibrate();
    static void setHaptics(std::function<void()> haptics);

    // The key that plays the phone's back button.
    static std::string_view backKeyName() { return "Escape"; }
};

}  // namespace pd
