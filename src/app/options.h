#pragma once
// Command-line options of the game.

#include <optional>
#include <string>
#include <vector>

namespace pd::app {

struct PrefOverride {
    std::string key;
    enum class Type { Int, Float, String } type = Type::Int;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct Options {
    bool headless = false;
    std::string dataDir;        // empty: the default data directory
    unsigned seed = 0;
    bool seedGiven = false;
    double dt = 1.0 / 60.0;     // real frame time of headless runs
    std::optional<long> frames;
    std::optional<double> seconds;
    std::string scene = "Splash";
    bool sceneGiven = false;
    std::string script;
    std::vector<PrefOverride> prefs;
    bool verbose = false;      // every log line on the terminal, and start-up timings
    std::string logFile;       // every log line into this file as well
    // --screenshot FILE --at SECONDS [--size WxH]: a picture of one frame, then quit.
    std::string screenshot;
    double screenshotAt = 0.0;
    int width = 1280;
    int height = 720;
    // --autoplay [--autoplay-missions N]: the bot plays missions (N of them; 0: no limit).
    bool autoplay = false;
    int autoplayMissions = 0;
    // --bake-nav: write every level's navigation bake beside it, then quit.
    bool bakeNav = false;
};

// Parses argv. Returns the exit status to end with (0 after --help, 2 on bad
// arguments, with the message printed), or nothing to go on.
std::optional<int> parseOptions(int argc, char** argv, Options& out);

// "WxH", both at least 1.
bool parseSize(const std::string& text, int& width, int& height);

// "KEY=int:V", "KEY=float:V" or "KEY=string:V".
bool parsePrefOverride(const std::string& text, PrefOverride& out, std::string& error);

}  // namespace pd::app
