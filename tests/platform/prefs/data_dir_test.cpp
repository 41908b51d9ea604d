/*
 * Checks where the data directory is placed, how it is created, and what is logged when it cannot
 * be used. The path rules are tested by swapping environment variables, with nothing created on
 * disk. The remaining tests make real directories under a temporary one and compare the captured
 * log with the exact expected text. The last of them sends the settings store and the analytics to
 * the same bad path and expects a single error line from both together.
 */
#include "platform/prefs/data_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "platform/prefs/prefs_test_support.h"
#include "platform/services/analytics.h"

namespace pd {
namespace {

namespace fs = std::filesystem;

// Sets (or unsets) an environment variable for the life of the guard.
class EnvGuard {
public:
    EnvGuard(const char* name, const std::optional<std::string>& value) : name_(name) {
        // The old value is copied into a string before the change, because setenv may invalidate
        // the pointer getenv returned. A variable that was unset leaves previous_ empty, which the
        // destructor can tell from one set to "".
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvGuard() {
        if (previous_) ::setenv(name_, previous_->c_str(), 1);
        else ::unsetenv(name_);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard; the callers here pass string
    // literals.
    const char* name_;
    std::optional<std::string> previous_;
};

TEST(DataDir, FollowsXdgThenHomeThenTheCurrentDirectory) {
    struct Case {
        std::optional<std::string> xdg, home;
        fs::path expected;
    };
    const fs::path cwd = fs::current_path();
    // A relative or empty XDG_DATA_HOME counts as unset: "relative/data" with HOME "/home/p" gives
    // /home/p/.local/share/paradrop. An empty HOME is passed over in the same way, which leaves
    // .paradrop under the current directory.
    const Case cases[] = {
        {"/xdg/data", "/home/p", "/xdg/data/paradrop"},
        {"/xdg/data", std::nullopt, "/xdg/data/paradrop"},
        {"relative/data", "/home/p", "/home/p/.local/share/paradrop"},
        {"", "/home/p", "/home/p/.local/share/paradrop"},
        {std::nullopt, "/home/p", "/home/p/.local/share/paradrop"},
        {std::nullopt, std::nullopt, cwd / ".paradrop"},
        {"relative/data", "", cwd / ".paradrop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("XDG_DATA_HOME=" + c.xdg.value_or("<unset>") + " HOME=" + c.home.value_or("<unset>"));
        EnvGuard xdg("XDG_DATA_HOME", c.xdg);
        EnvGuard home("HOME", c.home);
        EXPECT_EQ(defaultDataDirectory(), c.expected);
    }
}

TEST(DataDir, CreatesMissingLevelsPrivateWhateverTheUmask) {
    test::TempDir dir;
    const fs::path nested = dir.path() / "share" / "paradrop";
    {
        // This umask takes away the owner's write bit too: a plain mkdir with 0700 would give 0700
        // & ~0277 = 0500, and an ordinary user could not then create the second level inside the
        // first.
        test::UmaskGuard restrictive(0277);
        ASSERT_TRUE(ensureDataDirectory(nested));
    }
    EXPECT_EQ(test::modeOf(dir.path() / "share"), 0700u);
    EXPECT_EQ(test::modeOf(nested), 0700u);
    EXPECT_TRUE(ensureDataDirectory(nested)) << "an existing directory is fine";
}

TEST(DataDir, ReportsAPathThatCannotBeADirectory) {
    test::TempDir dir;
    const fs::path file = dir.path() / "file";
    test::writeFile(file, "x");
    // The first target exists but is a regular file, the second has a regular file as its parent;
    // both must end in the same reason.
    for (const fs::path& target : {file, file / "paradrop"}) {
        LogCapture log;
        EXPECT_FALSE(ensureDataDirectory(target));
        EXPECT_TRUE(log.contains("data directory: could not create " + target.string() +
                                 " (Not a directory); nothing is saved in this run"))
            << target;
    }
}

// The settings and the analytics both need the data directory; a player whose
// directory cannot be made or written reads about it once.
TEST(DataDir, AnUnusableDirectoryIsToldOnceWhoeverAsks) {
    test::TempDir dir;
    test::writeFile(dir.path() / "file", "x");
    const fs::path uncreatable = dir.path() / "file" / "paradrop";
    const fs::path unwritable = dir.path() / "locked";
    fs::create_directory(unwritable);
    fs::permissions(unwritable, fs::perms(0500));
    struct Case {
        fs::path path;
        std::string line;
    };
    const Case cases[] = {
        {uncreatable, "data directory: could not create " + uncreatable.string() +
                          " (Not a directory); nothing is saved in this run"},
        {unwritable, "data directory: cannot write " + unwritable.string() +
                         " (Permission denied); nothing is saved in this run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        {
            test::PermissionsBind asAnOrdinaryUser;
            // Two runs with two opens each make four attempts on one path. The store is a new
            // object in each run, so what was already reported has to be remembered outside it.
            for (int run = 0; run < 2; ++run) {
                PrefsStore store;
                EXPECT_FALSE(store.open(c.path));
                EXPECT_FALSE(Analytics::open(c.path));
                Analytics::close();
            }
        }
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text, c.line);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    }
    fs::permissions(unwritable, fs::perms(0700));
}

}  // namespace
}  // namespace pd
