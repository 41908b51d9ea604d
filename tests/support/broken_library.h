#pragma once
// While one lives, programs started from this one (a death test's child in
// the "threadsafe" style, which runs this program again) find an empty,
// unloadable file in place of the shared library `soname`: LD_LIBRARY_PATH is
// searched before the system folders. This program itself is unaffected: the
// loader reads the variable once, at start.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace pd::test {

class BrokenLibrary {
public:
    explicit BrokenLibrary(const std::string& soname) {
        char pattern[] = "/tmp/pd-broken-lib-XXXXXX";
        if (!::mkdtemp(pattern)) return;  // the real library is found: the test fails
        dir_ = pattern;
        std::ofstream(dir_ / soname).flush();
        if (const char* old = std::getenv("LD_LIBRARY_PATH")) saved_ = old;
        ::setenv("LD_LIBRARY_PATH", dir_.c_str(), 1);
    }
    ~BrokenLibrary() {
        if (dir_.empty()) return;
        if (saved_) ::setenv("LD_LIBRARY_PATH", saved_->c_str(), 1);
        else ::unsetenv("LD_LIBRARY_PATH");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    BrokenLibrary(const BrokenLibrary&) = delete;
    BrokenLibrary& operator=(const BrokenLibrary&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;  // empty when it could not be made
    std::optional<std::string> saved_;
};

}  // namespace pd::test
