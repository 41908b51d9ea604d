#pragma once
// C libraries (sound, video) print their complaints straight to standard
// error, where they would bury the game's own one-line message. While a
// LibraryChatter lives, standard error goes to a file instead; toLog() puts
// it back and hands each line to the log as information ("audio: ..."), which
// the terminal shows only when asked for every line.

#include <cstdio>
#include <string>

namespace pd {

class LibraryChatter {
public:
    explicit LibraryChatter(std::string prefix);
    ~LibraryChatter();  // puts standard error back; what was caught is dropped
    LibraryChatter(const LibraryChatter&) = delete;
    LibraryChatter& operator=(const LibraryChatter&) = delete;

    void toLog();

private:
    void restore();

    std::string prefix_;
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

}  // namespace pd
