#include "platform/services/open_url.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace pd {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::filesystem::path kRecorder = std::filesystem::path(PD_TEST_DIR) / "platform/services/fixtures/xdg-open";

// Puts a stand-in xdg-open first on PATH that writes down the arguments it
// was started with.
class OpenUrlTest : public ::testing::Test {
protected:
    OpenUrlTest()
        : dir_(std::filesystem::temp_directory_path() /
               ("pd_open_url_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          record_(dir_ / "argv") {}

    void SetUp() override {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "bin");
        std::filesystem::copy_file(kRecorder, dir_ / "bin" / "xdg-open");
        // The copy must be executable, or the search along PATH would pass over it.
        std::filesystem::permissions(dir_ / "bin" / "xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        // Copied into a string before PATH is changed, because setenv may invalidate the pointer
        // that getenv returned. An unset PATH gives null, hence the fallback.
        oldPath_ = path ? path : "/usr/bin:/bin";
        ::setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1);
        ::setenv("PD_OPEN_URL_RECORD", record_.c_str(), 1);
    }
    void TearDown() override {
        setHeadless(false);
        // An opener still running could write its record while the folder is being deleted.
        waitUntil([] { return runningUrlOpeners() == 0; });
        ::setenv("PATH", oldPath_.c_str(), 1);
        ::unsetenv("PD_OPEN_URL_RECORD");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Runs frames until `done` holds, for at most a few seconds of wall time.
    template <class Done>
    bool waitUntil(Done done) {
        // A steady clock, so a change of the system time can't shorten or stretch the five
        // seconds.
        const auto until = Clock::now() + 5s;
        while (!done() && Clock::now() < until) {
            world.frame(1.0 / 60.0);
            std::this_thread::sleep_for(2ms);
        }
        // Asked once more, so a condition that came true during the last sleep still counts.
        return done();
    }
    // The arguments the stand-in got, once it has written them.
    std::vector<std::string> recordedArguments() {
        EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(record_); })) << "xdg-open never ran";
        std::ifstream in(record_, std::ios::binary);
        std::vector<std::string> args;
        // Arguments are separated by NUL, the one character an argument can't hold, so spaces,
        // quotes and line breaks inside one survive.
        std::string arg;
        while (std::getline(in, arg, '\0')) args.push_back(arg);
        // Removed so that the next call waits for a new record and doesn't read this one again.
        std::filesystem::remove(record_);
        return args;
    }

    // Has to be declared before record_, which is built from it; members are initialised in the
    // order of declaration.
    std::filesystem::path dir_;
    std::filesystem::path record_;
    std::string oldPath_;
    World world;
    LogCapture log;
};

TEST_F(OpenUrlTest, TheAddressIsOneArgumentAndNoShellSeesIt) {
    const std::string pwned = (dir_ / "pwned").string();
    // Each address holds characters a shell would act on: a semicolon, backticks, a pipe, quotes,
    // a variable or a space. Run through a shell, several of them would create a file in the
    // test's folder.
    const std::string urls[] = {
        "https://x.test/a;touch /tmp/pwned`id`",  "https://x.test/a;touch " + pwned + "`id`",
        "https://x.test/$(touch " + pwned + ")",  "https://x.test/a|touch " + pwned,
        "https://x.test/a&&touch " + pwned + "&", "https://x.test/'\"quoted\" \\ $HOME *",
        "http://x.test/a b?c=1&d=2#frag",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        log.clear();
        ASSERT_TRUE(openUrl(url));
        // Comparing the whole list also shows that no option was added and that the address was
        // not split at its spaces.
        EXPECT_EQ(recordedArguments(), std::vector<std::string>{url});
        EXPECT_TRUE(log.contains("open url: opening " + url));
    }
    // The folder is searched after the openers have ended, so a file created late would still be
    // found.
    EXPECT_TRUE(waitUntil([] { return runningUrlOpeners() == 0; }));
    // Compares just the start of the name, since the output of a command in backticks would be
    // joined to it.
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().rfind("pwned", 0), std::string::npos) << entry.path();
}

TEST_F(OpenUrlTest, WebMailAndStoreAddressesAreOpened) {
    // The scheme is matched without regard to case, and the address is passed on as written,
    // capitals included.
    const std::string urls[] = {
        "https://store.paradrop.test/apps/details?id=com.paradrop.game",
        "market://details?id=com.paradrop.game",
        "mailto:support@paradrop.test?subject=Bug",
        "HTTP://PARADROP.TEST/",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        ASSERT_TRUE(openUrl(url));
        EXPECT_EQ(recordedArguments(), std::vector<std::string>{url});
    }
}

TEST_F(OpenUrlTest, OtherAddressesAreRefusedAndStartNothing) {
    struct Case {
        std::string url;
        const char* reason;
    };
    // An address starting with a hyphen would be read by xdg-open as an option; -x:y has a colon,
    // but a scheme must begin with a letter. Three slashes leave the host empty. A mail address
    // needs no host, but something has to follow the colon.
    const Case cases[] = {
        {"file:///etc/passwd", "only http, https, mailto and market addresses are opened"},
        {"javascript:alert(1)", "only http, https, mailto and market addresses are opened"},
        {"JavaScript:alert(1)", "only http, https, mailto and market addresses are opened"},
        {"data:text/html,<script>alert(1)</script>", "only http, https, mailto and market addresses are opened"},
        {"--help", "it has no scheme"},
        {"-x:y", "it has no scheme"},
        {"www.paradrop.test", "it has no scheme"},
        {"", "it has no scheme"},
        {"https:", "it names no host"},
        {"https:///etc/passwd", "it names no host"},
        {"mailto:", "it is empty after the scheme"},
        {"https://x.test/\nrm -rf ~", "it holds control characters"},
    };
    // A headless run must refuse the same addresses and not log them as if they had been opened.
    for (bool headless : {false, true}) {
        setHeadless(headless);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.url);
            log.clear();
            EXPECT_FALSE(openUrl(c.url));
            EXPECT_EQ(runningUrlOpeners(), 0);
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
            EXPECT_NE(log.lines()[0].text.find(c.reason), std::string::npos) << log.lines()[0].text;
            // The refused address with a line break in it must not split the log line in two.
            EXPECT_EQ(log.lines()[0].text.find('\n'), std::string::npos);
        }
    }
    world.frame(1.0 / 60.0);
    // Checked once at the end, as a record left by any of the cases would still be there.
    EXPECT_FALSE(std::filesystem::exists(record_));
}

TEST_F(OpenUrlTest, HeadlessRunsLogTheAddressInstead) {
    setHeadless(true);
    const std::string url = "https://paradrop.test/news?a=1;b=2";
    ASSERT_TRUE(openUrl(url));
    EXPECT_EQ(runningUrlOpeners(), 0);
    ASSERT_EQ(log.lines().size(), 1u);
    // The address is logged unchanged, and without the word "opening" that a real start logs.
    EXPECT_EQ(log.lines()[0].text, "open url: " + url);
    world.frame(1.0 / 60.0);
    EXPECT_FALSE(std::filesystem::exists(record_));
}

TEST_F(OpenUrlTest, WithoutXdgOpenItIsAnErrorLine) {
    ::setenv("PATH", (dir_ / "nothing-here").c_str(), 1);
    // PATH now names a folder that doesn't exist, so starting the program fails. The failure has
    // to be known before the call returns, so that the caller gets false and the system's reason
    // is in the log.
    EXPECT_FALSE(openUrl("https://paradrop.test/"));
    EXPECT_EQ(runningUrlOpeners(), 0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "open url: could not start xdg-open (No such file or directory)");
}

}  // namespace
}  // namespace pd
