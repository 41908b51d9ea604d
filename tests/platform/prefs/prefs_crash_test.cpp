#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "platform/prefs/prefs_test_support.h"

namespace pd {
namespace {

// The child commits one frame at a time and reports each finished frame on the
// pipe; whatever it reported must be in the file after a SIGKILL.
[[noreturn]] void writeFramesUntilKilled(const std::filesystem::path& dir, int reportFd) {
    PrefsStore store;
    if (!store.open(dir)) _exit(2);
    for (int i = 0; i < 1'000'000; ++i) {
        store.setInt("frame" + std::to_string(i), i);
        store.commit();
        if (store.hasUncommittedChanges()) _exit(3);
        if (::write(reportFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
    }
    _exit(5);
}

// Appends every whole frame number read; false on end of data or when nothing
// arrives within the timeout.
bool readFrames(int fd, std::string& pending, std::vector<int>& frames, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(n));
    while (pending.size() >= sizeof(int)) {
        int frame;
        std::memcpy(&frame, pending.data(), sizeof frame);
        frames.push_back(frame);
        pending.erase(0, sizeof frame);
    }
    return true;
}

TEST(PrefsCrash, AKilledWriterLosesNoFinishedFrame) {
    test::TempDir dir;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        writeFramesUntilKilled(dir.path(), fds[1]);
    }
    ::close(fds[1]);

    std::string pending;
    std::vector<int> frames;
    while (frames.size() < 50 && readFrames(fds[0], pending, frames, 30'000)) {
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Frames reported between the last read and the kill count too.
    while (readFrames(fds[0], pending, frames, 0)) {
    }
    ::close(fds[0]);

    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself, status " << status;
    ASSERT_GE(frames.size(), 50u);
    for (std::size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i], static_cast<int>(i));

    EXPECT_EQ(test::RawDb(dir.db()).column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    LogCapture log;
    PrefsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    EXPECT_TRUE(log.lines().empty());
    for (int frame : frames) EXPECT_EQ(store.getInt("frame" + std::to_string(frame), -1), frame);
}

}  // namespace
}  // namespace pd
