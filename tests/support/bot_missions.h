#pragma once
// The built game played by the autoplay bot for one mission per seed, a few
// processes at a time, each in a data directory of its own, with a script
// that checks how the mission ended. Used by the tests that judge the bot
// over many seeded runs of one level.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace pd::test {

struct BotRun {
    int seed = 0;
    int status = -1;
    std::string output;
    // Exit status 0 and the bot's own line saying the one mission was won.
    bool won() const {
        return status == 0 && output.find("autoplay: 1 missions, 1 completed, 0 failed") != std::string::npos;
    }
};

// `flags` come after --headless --scene GamePlay; `tag` names the data directories.
inline BotRun playBotMission(const std::string& tag, const std::string& flags, int seed,
                             const std::filesystem::path& script) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("pd-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
    std::filesystem::remove_all(dir);
    const std::string cmd = std::string(PD_PARADROP_EXE) + " --headless --scene GamePlay " + flags +
                            " --autoplay --autoplay-missions 1 --seed " + std::to_string(seed) + " --data-dir " +
                            dir.string() + " --script " + script.string() + " 2>&1";
    BotRun r;
    r.seed = seed;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf{};
        while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
        const int raw = pclose(p);
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::filesystem::remove_all(dir);
    return r;
}

// One run per seed, `atOnce` processes at a time, in the order of `seeds`.
inline std::vector<BotRun> playBotMissions(const std::string& tag, const std::string& flags,
                                           const std::vector<int>& seeds, int atOnce,
                                           const std::filesystem::path& script) {
    std::vector<BotRun> runs;
    runs.reserve(seeds.size());
    for (std::size_t first = 0; first < seeds.size(); first += static_cast<std::size_t>(atOnce)) {
        std::vector<std::future<BotRun>> batch;
        for (std::size_t i = first; i < first + static_cast<std::size_t>(atOnce) && i < seeds.size(); ++i)
            batch.push_back(std::async(std::launch::async, playBotMission, tag, flags, seeds[i], script));
        for (auto& f : batch) runs.push_back(f.get());
    }
    return runs;
}

}  // namespace pd::test
