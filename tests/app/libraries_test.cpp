// The window, sound and network libraries (SDL2, SDL2_ttf, epoxy, OpenAL,
// libcurl) take tens of milliseconds to map and relocate; a headless run
// needs none of them and must start without them. The window side is a
// module beside the game (paradrop-frontend.so), loaded for a window or a
// screenshot only; a missing or broken one is a one-line error, not a crash.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <dlfcn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct GameRun {
    int status = -1;
    std::string output;     // standard output and standard error together
    std::string loaderLog;  // what the dynamic loader mapped, at start and later (LD_DEBUG=libs)
};

GameRun runGame(const std::string& exe, const std::string& args, bool loaderLog = false) {
    GameRun r;
    char pattern[] = "/tmp/pd-libs-XXXXXX";
    if (!::mkdtemp(pattern)) return r;
    const fs::path dir = pattern;
    std::string cmd = exe + " --data-dir " + (dir / "data").string() + " " + args + " 2>&1";
    if (loaderLog) cmd = "LD_DEBUG=libs LD_DEBUG_OUTPUT=" + (dir / "ld").string() + " " + cmd;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf{};
        while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
        const int raw = ::pclose(p);
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // One file per process: ld.<pid>.
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().rfind("ld.", 0) != 0) continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        r.loaderLog += text.str();
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return r;
}

std::size_t linesOf(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

TEST(Libraries, HeadlessRunsLoadNoWindowSoundOrNetworkLibrary) {
    const std::vector<std::string> runs = {
        "--version",
        "--headless --seed 1 --frames 5",  // the splash, then the menu
        "--headless --seed 1 --scene GamePlay --frames 5",
        "--headless --seed 1 --autoplay --autoplay-missions 1 --frames 120",  // the bot through the menus
    };
    for (const std::string& args : runs) {
        SCOPED_TRACE(args);
        const GameRun r = runGame(PD_PARADROP_EXE, args, true);
        EXPECT_EQ(r.status, 0) << r.output;
        // The loader's report is there and lists what is linked.
        ASSERT_NE(r.loaderLog.find("libBullet"), std::string::npos) << r.loaderLog.substr(0, 2000);
        for (const char* lib : {"libSDL2", "libepoxy", "libGL", "libopenal", "libcurl", "libssl", "paradrop-frontend"})
            EXPECT_EQ(r.loaderLog.find(lib), std::string::npos) << lib << " was loaded";
    }
}

// A copy of the game in a folder of its own (a hard link: same file, no
// space), where the module beside it can be missing or broken.
class GameCopy {
public:
    GameCopy() {
        const fs::path exe = PD_PARADROP_EXE;
        std::string pattern = (exe.parent_path() / "module-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        dir_ = pattern;
        exe_ = dir_ / "paradrop";
        std::error_code ec;
        fs::create_hard_link(exe, exe_, ec);
        if (ec) fs::copy_file(exe, exe_, ec);
    }
    ~GameCopy() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    GameCopy(const GameCopy&) = delete;
    GameCopy& operator=(const GameCopy&) = delete;

    fs::path module() const { return dir_ / "paradrop-frontend.so"; }
    const fs::path& exe() const { return exe_; }

private:
    fs::path dir_;  // empty when it could not be made
    fs::path exe_;
};

TEST(Libraries, AMissingOrBrokenWindowModuleIsOneLineAndStatus3) {
    // A real shared library without the module's entry point.
    Dl_info sqlite{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::sqlite3_libversion), &sqlite), 0);
    struct Case {
        const char* what;
        const char* args;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"missing", "--screenshot shot.png --at 1", ": cannot open shared object file: No such file or directory\n"},
        {"empty", "--frames 2", ": file too short\n"},  // a window
        {"foreign", "--screenshot shot.png --at 1", ": undefined symbol: pd_make_game_frontend\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GameCopy game;
        ASSERT_TRUE(fs::exists(game.exe()));
        if (std::string(c.what) == "empty") std::ofstream(game.module()).flush();
        if (std::string(c.what) == "foreign") fs::copy_file(sqlite.dli_fname, game.module());
        const GameRun r = runGame(game.exe().string(), c.args);
        EXPECT_EQ(r.status, 3) << r.output;
        EXPECT_EQ(r.output, "paradrop: cannot load the window module: " + game.module().string() + c.reason);
        EXPECT_EQ(linesOf(r.output), 1u) << r.output;
    }
    // Headless, the same copy runs without it.
    const GameCopy game;
    const GameRun r = runGame(game.exe().string(), "--headless --frames 3");
    EXPECT_EQ(r.status, 0) << r.output;
}

}  // namespace
