/*
 * Starts the built game as a child process and judges it from outside, by its exit status, its
 * output and the files it leaves. Most tests go through runGame, which hands a command line to the
 * shell and returns once the child has ended; the signal test spawns the program directly because
 * it needs its process id. Runs that save data get a fresh directory from tempDir, removed only
 * after the test has read what it needs. Status 0 is a normal end, also after falling back to
 * headless, and 2 means refused arguments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"

namespace {

struct RunResult {
    // Stays -1 when the pipe cannot be opened or the command did not end by exiting; no real exit
    // code is negative, so comparisons with 0 or 2 then fail.
    int status = -1;
    std::string output;  // standard output and standard error together
};

// `prefix` goes before the program, e.g. "timeout 30" for a run that might hang.
RunResult runGame(const std::string& args, const std::string& prefix = "") {
    // The shell splits this string at spaces, so callers quote what must stay together. With the
    // prefix "timeout 30" it becomes "timeout 30 GAME ARGS 2>&1"; an empty prefix leaves only a
    // harmless leading space.
    std::string cmd = prefix + " " + std::string(PD_PARADROP_EXE) + " " + args + " 2>&1";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
    // Waits for the child, so it comes after the loop has read to end of file; closing earlier
    // could break the pipe under a game still writing. The result is a wait status, from which the
    // exit code must be extracted.
    int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

std::string tempDir() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal. The returned std::string copies the name before the array goes out of
    // scope.
    char tmpl[] = "/tmp/pd-runner-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "/tmp";
}

TEST(Runner, SplashHandsOverToTheMainMenuThroughTheBuildList) {
    std::string dir = tempDir();
    auto r = runGame("--headless --seed 7 --frames 3 --data-dir " + dir);
    EXPECT_EQ(r.status, 0) << r.output;
    // Both lines are in one search string, so the order is checked and nothing may be logged
    // between them.
    EXPECT_NE(r.output.find("Loaded scene Splash\nLoaded scene MainMenu\n"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::exists(dir + "/prefs.db"));
    std::filesystem::remove_all(dir);
}

TEST(Runner, SameSeedAndFrameTimeGiveTheSameLog) {
    std::string dir = tempDir();
    // Each run has its own data directory, so the second does not start from preferences the first
    // one saved.
    auto a = runGame("--headless --seed 42 --dt 0.02 --frames 30 --data-dir " + dir + "/a");
    auto b = runGame("--headless --seed 42 --dt 0.02 --frames 30 --data-dir " + dir + "/b");
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.output, b.output);
    std::filesystem::remove_all(dir);
}

TEST(Runner, BadArgumentsAndUnknownScenesExitWithTwo) {
    std::string dir = tempDir();
    // --frames and --seconds are each valid alone; giving both limits is what gets refused.
    const char* bad[] = {"--headless --frames nine", "--headless --dt 0", "--headless --pref oops",
                         "--headless --frames 1 --seconds 1", "--headless --script /no/such/file", "--no-such-flag"};
    for (const char* args : bad) EXPECT_EQ(runGame(std::string(args) + " --data-dir " + dir).status, 2) << args;
    // The flag is well formed here; the name fails only when it is looked up, yet the status is
    // the same 2.
    auto r = runGame("--headless --scene Nowhere --data-dir " + dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("Scene 'Nowhere' couldn't be loaded because it is not in the build list"), std::string::npos)
        << r.output;
    std::filesystem::remove_all(dir);
}

// A NaN passes any range check made of comparisons; a run with one never ends or
// never runs its script. Every non-finite number is refused in one line.
TEST(Runner, NonFiniteNumbersAreRefusedInOneLine) {
    std::string dir = tempDir();
    const std::string script = dir + "/nan.script";
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // A script's time comes from a file and not from a flag, so it needs a case of its own.
    std::fputs("at nan quit\n", f);
    std::fclose(f);
    const std::string bad[] = {"--dt nan", "--dt -nan", "--dt inf", "--seconds nan", "--seconds inf",
                               "--seconds -inf", "--screenshot " + dir + "/x.png --at nan", "--pref volume=float:nan",
                               "--script " + script};
    for (const auto& args : bad) {
        // If the run hangs, timeout kills it after 30 s and exits with 124, so the status check
        // fails instead of the whole suite blocking.
        auto r = runGame("--headless " + args + " --data-dir " + dir, "timeout 30");
        EXPECT_EQ(r.status, 2) << args << "\n" << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << args << "\n" << r.output;
    }
    std::filesystem::remove_all(dir);
}

TEST(Runner, WithoutAWindowItSaysSoInOneLineAndRunsHeadless) {
    std::string dir = tempDir();
    // Unsetting both variables hides any X11 or Wayland session of the machine running the test.
    // --headless is left out of the command, since the fallback itself is under test.
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY ";
    std::string cmd = noDisplay + PD_PARADROP_EXE + " --frames 2 --data-dir " + dir + " 2>&1";
    std::string output;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) output.append(buf.data(), n);
    int raw = pclose(p);
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << output;
    // rfind with position 0 can match only at the very start, so this is a starts-with check.
    EXPECT_EQ(output.rfind("paradrop: no display", 0), 0u) << output;
    EXPECT_NE(output.find("; running headless\n"), std::string::npos) << output;
    // Starting at 1 steps over the message at position 0; any further hit would be a second
    // complaint.
    EXPECT_EQ(output.find("paradrop:", 1), std::string::npos) << output;
    std::filesystem::remove_all(dir);
}

// Ctrl-C and SIGTERM end a run that would go on for days: the settings are
// saved, and the program is gone within moments (a second at most once the
// settings are saved).
TEST(Runner, InterruptOrTerminateQuitsPromptlyAndSavesTheSettings) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
        const std::string dir = tempDir();
        std::vector<std::string> args = {PD_PARADROP_EXE, "--headless", "--seconds", "1000000", "--data-dir", dir,
                                         "--pref", "probe=int:7"};
        std::vector<char*> argv;
        // argv points into the strings of args, so args must be complete before this loop and
        // outlive the spawn. The null pointer added afterwards marks the end of the list for exec.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        // Only standard output is discarded; standard error stays inherited, so complaints from
        // the game still show in the test log. The mode is 0 because nothing is created.
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // posix_spawn returns the error number itself, 0 for success. No shell stands between, so
        // pid is the game and the signal reaches it directly.
        const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        ASSERT_EQ(spawned, 0);
        // Running frames by now.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const auto signalled = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(pid, sig), 0);
        int raw = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs, which lets the loop poll
        // every 10 ms and keep a deadline.
        while (::waitpid(pid, &raw, WNOHANG) == 0) {
            // SIGKILL cannot be caught, and the blocking wait then reaps the child. Both must
            // precede FAIL, which returns from the test and would leave the game running.
            if (std::chrono::steady_clock::now() - signalled > std::chrono::seconds(30)) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &raw, 0);
                FAIL() << "still running 30 s after the signal";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        EXPECT_LT(seconds, 5.0);
        // A process killed by the signal's default action has no exit code, so this is checked
        // before the code is read.
        ASSERT_TRUE(WIFEXITED(raw)) << "ended by a signal";
        EXPECT_EQ(WEXITSTATUS(raw), 0);
        pd::LogCapture captured;
        pd::PrefsStore saved;
        // Opened only after the child has been reaped, so the game no longer holds the database.
        // The default of 0 below tells a missing entry from the saved 7.
        ASSERT_TRUE(saved.open(dir));
        EXPECT_EQ(saved.getInt("probe", 0), 7);
        saved.close();
        std::filesystem::remove_all(dir);
    }
}

int linesOf(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The game logs a line for nearly everything it does ("Shooting" at every
// shot); a terminal gets warnings, errors and status by default, --verbose
// gets everything, and --log FILE keeps everything in a file.
TEST(Runner, TheTerminalGetsStatusByDefaultAndEveryLineWhenAsked) {
    const std::string dir = tempDir();
    const std::string mission = "--headless --seed 3 --scene GamePlay --pref SelectedLevelPrefs=int:2 --seconds 2.5 "
                                "--data-dir " + dir;
    const std::string chatter = "Hide Banner and Log Screen Event Call Sent\n";
    const std::string status = "Loaded scene GamePlay\n";

    auto quiet = runGame(mission);
    EXPECT_EQ(quiet.status, 0) << quiet.output;
    EXPECT_NE(quiet.output.find(status), std::string::npos) << quiet.output;
    EXPECT_EQ(quiet.output.find(chatter), std::string::npos) << quiet.output;
    // The small limit also catches chatter other than the one line searched for above.
    EXPECT_LE(linesOf(quiet.output), 3) << quiet.output;

    auto verbose = runGame(mission + " --verbose");
    EXPECT_NE(verbose.output.find(status), std::string::npos) << verbose.output;
    EXPECT_NE(verbose.output.find(chatter), std::string::npos) << verbose.output;

    const std::string logFile = dir + "/run.log";
    auto logged = runGame(mission + " --log " + logFile);
    // Exact equality works because the seed and arguments are the same; --log may add a file but
    // must not change what the terminal shows.
    EXPECT_EQ(logged.output, quiet.output);
    std::FILE* f = std::fopen(logFile.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string file;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), f)) file.append(buf.data(), n);
    std::fclose(f);
    EXPECT_NE(file.find(status), std::string::npos) << file;
    EXPECT_NE(file.find(chatter), std::string::npos) << file;
    EXPECT_GT(linesOf(file), linesOf(quiet.output));

    // The parent directories do not exist, so the file cannot be opened, and the run is refused
    // like a bad argument.
    auto unwritable = runGame(mission + " --log " + dir + "/no/such/dir/run.log");
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(linesOf(unwritable.output), 1) << unwritable.output;
    std::filesystem::remove_all(dir);
}

// However many parts of the game need the data directory, a player whose
// directory cannot be made reads about it once.
TEST(Runner, AnUnusableDataDirectoryIsToldOnce) {
    const std::string dir = tempDir();
    std::FILE* f = std::fopen((dir + "/file").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // The path runs through a plain file, so creating it fails with "Not a directory" even for
    // root, whom a permission bit would not stop.
    const std::string dataDir = dir + "/file/paradrop";
    auto r = runGame("--headless --frames 3 --data-dir " + dataDir);
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string line =
        "data directory: could not create " + dataDir + " (Not a directory); nothing is saved in this run\n";
    const auto at = r.output.find(line);
    EXPECT_NE(at, std::string::npos) << r.output;
    // Searching from at + 1 skips the hit already found. If there was none, npos + 1 wraps to 0
    // and the whole output is searched.
    EXPECT_EQ(r.output.find("data directory", at + 1), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("prefs:"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("analytics:"), std::string::npos) << r.output;
    std::filesystem::remove_all(dir);
}

// A DISPLAY whose X server is gone must not leave the game running in a
// window nobody sees (SDL's offscreen fallback): one line, then headless.
TEST(Runner, AStaleDisplayFallsBackToHeadlessInOneLine) {
    const std::string dir = tempDir();
    // SDL's failed start leaves libdbus allocations behind: not ours to report.
    auto r = runGame("--frames 3 --data-dir " + dir,
                     "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:63999 ASAN_OPTIONS=detect_leaks=0");
    EXPECT_EQ(r.status, 0) << r.output;
    // The text after the last colon is the reason reported for the failure, which is left
    // unchecked.
    EXPECT_EQ(r.output.rfind("paradrop: no display (x11 at :63999: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("); running headless\nLoaded scene Splash\n"), std::string::npos) << r.output;
    // The three lines are the notice, the splash and the main menu, which three frames are enough
    // to reach.
    EXPECT_EQ(linesOf(r.output), 3) << r.output;
    std::filesystem::remove_all(dir);
}

TEST(Runner, HelpListsTheFlags) {
    auto r = runGame("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* flag : {"--headless", "--data-dir", "--seed", "--dt", "--frames", "--seconds", "--scene",
                             "--script", "--pref"})
        EXPECT_NE(r.output.find(flag), std::string::npos) << flag;
}

}  // namespace
