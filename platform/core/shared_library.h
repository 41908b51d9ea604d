#pragma once
// A library loaded while the game runs (dlopen) instead of by the program
// loader at start: the window, sound and network libraries cost tens of
// milliseconds to map and relocate, and a headless run needs none of them.
// A loaded library stays loaded until the process ends: its code may still be
// reached from exit handlers and static destructors.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace pd {

class SharedLibrary {
public:
    // Loads `file`, a path or a soname (searched like the program's own
    // libraries); nothing, with a one-line `error` naming it, when it cannot.
    static std::optional<SharedLibrary> open(const std::string& file, std::string& error);

    // The address of the exported symbol `name`; nullptr, with `error` set, when absent.
    void* symbol(const char* name, std::string& error) const;

    // Sets `fn` to the function `name`; false, with `error` set, when absent.
    template <class F>
    bool bind(F*& fn, const char* name, std::string& error) const {
        fn = reinterpret_cast<F*>(symbol(name, error));
        return fn != nullptr;
    }

    const std::string& file() const { return file_; }

private:
    SharedLibrary(void* handle, std::string file) : handle_(handle), file_(std::move(file)) {}

    void* handle_;
    std::string file_;
};

// The folder of the running program (symbolic links resolved), where the
// game's own modules lie; empty when the system cannot tell.
std::filesystem::path executableDirectory();

}  // namespace pd
