/*
 * Turns the command line into Options with CLI11. parseOptions binds most options straight to
 * their fields, but keeps the limits, the size and the stored settings in locals and converts them
 * once the parse has succeeded. A returned status means the program should end with it, and the
 * options may then be only partly filled.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <cmath>

#include "platform/core/number_text.h"

namespace pd::app {

namespace {

// CLI11's Range lets NaN through (every comparison with it is false), and a run
// with a NaN frame time or duration never ends or never runs its script.
CLI::Validator finiteIn(double low, double high) {
    // CLI11 takes an empty result as acceptance and any other text as the error. The bounds are
    // captured by value because the validator is used after this function has returned, and both
    // bounds are themselves allowed.
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            double value = 0;
            // NaN would pass the comparison below, so refusing it rests on this step.
            if (!parseDouble(text, value)) return "'" + text + "' is not a finite number";
            if (value < low || value > high)
                return "'" + text + "' is not from " + toText(low) + " to " + toText(high);
            return {};
        },
        "NUMBER in [" + toText(low) + ", " + toText(high) + "]");
}

}  // namespace

bool parsePrefOverride(const std::string& text, PrefOverride& out, std::string& error) {
    auto eq = text.find('=');
    // The colon is searched for only after the '=', so a key may contain colons and a string value
    // may contain either sign: "a:b=string:x:y" gives the key "a:b", the type "string" and the
    // value "x:y".
    auto colon = eq == std::string::npos ? std::string::npos : text.find(':', eq);
    if (eq == std::string::npos || eq == 0 || colon == std::string::npos) {
        error = "--pref expects KEY=int:V, KEY=float:V or KEY=string:V, got '" + text + "'";
        return false;
    }
    // The key and type are stored before the value is checked, so after a failure the output is
    // partly filled and must not be used.
    out.key = text.substr(0, eq);
    std::string type = text.substr(eq + 1, colon - eq - 1);
    std::string value = text.substr(colon + 1);
    if (type == "int") {
        out.type = PrefOverride::Type::Int;
        if (!parseInt(value, out.intValue)) {
            error = "--pref " + out.key + ": '" + value + "' is not an int";
            return false;
        }
    } else if (type == "float") {
        out.type = PrefOverride::Type::Float;
        // Infinity and NaN are refused even if they parse, so neither becomes a stored setting.
        if (!parseFloat(value, out.floatValue) || !std::isfinite(out.floatValue)) {
            error = "--pref " + out.key + ": '" + value + "' is not a float";
            return false;
        }
    } else if (type == "string") {
        out.type = PrefOverride::Type::String;
        out.stringValue = value;
    } else {
        error = "--pref " + out.key + ": unknown type '" + type + "' (int, float or string)";
        return false;
    }
    return true;
}

// Splits at the first lower-case 'x': "1280x720" gives 1280 and 720. Each side must be from 1 to
// 16384, and the outputs change only when both sides pass.
bool parseSize(const std::string& text, int& width, int& height) {
    auto x = text.find('x');
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    if (!parseInt(text.substr(0, x), w) || !parseInt(text.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
    width = w;
    height = h;
    return true;
}

std::optional<int> parseOptions(int argc, char** argv, Options& out) {
    CLI::App cli{"Paradrop: a commando shooter. Sky dive in, fight on foot."};
    // One line for a bad argument, so a typo does not bury the terminal.
    cli.failure_message([](const CLI::App*, const CLI::Error& e) {
        return "paradrop: " + std::string(e.what()) + " (see --help)\n";
    });
    cli.set_version_flag("--version", "paradrop 0.1");
    std::vector<std::string> prefs;
    // Negative means not given. The checks below admit nothing under zero, so an explicit 0 is
    // still a real limit.
    long frames = -1;
    double seconds = -1;
    cli.add_flag("--headless", out.headless, "Run without a window or an audio device");
    cli.add_option("--data-dir", out.dataDir, "Where the stored settings live (default $XDG_DATA_HOME/paradrop)");
    cli.add_option("--seed", out.seed, "Seed of the game's random numbers");
    cli.add_option("--dt", out.dt, "Real frame time of headless runs in seconds (default 1/60)")
        ->check(finiteIn(1e-4, 1.0));
    auto* f = cli.add_option("--frames", frames, "Quit after this many frames")->check(CLI::Range(0L, 1000000000L));
    auto* s = cli.add_option("--seconds", seconds, "Quit after this many seconds of real time")
                  ->check(finiteIn(0.0, 1e7));
    // A run can be limited by frames or by seconds, not by both; giving the two together is a
    // parse error.
    f->excludes(s);
    cli.add_option("--scene", out.scene, "Scene to start in (Splash, MainMenu, GamePlay)");
    cli.add_option("--script", out.script, "Timed script of input and checks (headless)")->check(CLI::ExistingFile);
    cli.add_option("--pref", prefs,
                   "Stored setting written before the first scene, and saved like any other: "
                   "KEY=int:V|float:V|string:V");
    cli.add_flag("--verbose", out.verbose,
                 "Every log line on the terminal (by default: warnings, errors and status), and start-up timings");
    cli.add_option("--log", out.logFile, "Write every log line to this file as well");
    std::string size;
    auto* shot = cli.add_option("--screenshot", out.screenshot, "Write a PNG of the frame at --at seconds, then quit");
    cli.add_option("--at", out.screenshotAt, "Seconds of game time the screenshot shows (default 0)")
        ->check(finiteIn(0.0, 1e6))
        ->needs(shot);
    cli.add_option("--size", size, "Window size WxH (default 1280x720)");
    cli.add_flag("--autoplay", out.autoplay, "The bot plays the missions: from the main menu (answering consent, choosing the highest open level), or in the given --scene on the stored level");
    // The lowest count is 1, so the field's 0, meaning no limit, comes only from leaving the
    // option out.
    cli.add_option("--autoplay-missions", out.autoplayMissions, "Missions the bot plays before the run ends")
        ->check(CLI::Range(1, 1000000));
    cli.add_flag("--bake-nav", out.bakeNav, "Bake the navigation mesh of every level into data/templates/levels, then quit");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help and --version. exit prints the text and returns 0 for those
        // two; its various error codes all become 2.
        int code = cli.exit(e);
        return code == 0 ? 0 : 2;
    }
    // Counted rather than compared with the defaults, so "--seed 0" and "--scene Splash" are still
    // seen as given.
    out.seedGiven = cli.count("--seed") > 0;
    out.sceneGiven = cli.count("--scene") > 0;
    if (cli.count("--autoplay-missions") > 0) out.autoplay = true;
    if (!size.empty() && !parseSize(size, out.width, out.height)) {
        std::fprintf(stderr, "--size expects WxH (e.g. 1280x720), got '%s'\n", size.c_str());
        return 2;
    }
    if (frames >= 0) out.frames = frames;
    if (seconds >= 0) out.seconds = seconds;
    for (const auto& p : prefs) {
        // A fresh record for each setting, kept in command-line order; they are applied in that
        // order, so the last one for a key wins.
        PrefOverride o;
        std::string error;
        if (!parsePrefOverride(p, o, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        out.prefs.push_back(std::move(o));
    }
    return std::nullopt;
}

}  // namespace pd::app
