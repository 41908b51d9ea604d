// The cost the prefs store adds to a frame: one changed value committed to a
// real file, and the end-of-frame commit when nothing changed.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/prefs/prefs_store.h"

namespace {

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pd-prefs-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void BM_SetIntAndCommit(benchmark::State& state) {
    ScratchDir dir;
    pd::PrefsStore store;
    if (dir.path().empty() || !store.open(dir.path())) {
        state.SkipWithError("could not open a prefs file in a temporary directory");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        store.setInt("progress.frame", ++frame);  // a new value each time, so every commit writes
        store.commit();
    }
}
BENCHMARK(BM_SetIntAndCommit);

void BM_CommitNothing(benchmark::State& state) {
    ScratchDir dir;
    pd::PrefsStore store;
    if (dir.path().empty() || !store.open(dir.path())) {
        state.SkipWithError("could not open a prefs file in a temporary directory");
        return;
    }
    store.setInt("progress.frame", 1);
    store.commit();
    for (auto _ : state) store.commit();
}
BENCHMARK(BM_CommitNothing);

}  // namespace
