/*
 * Points the standard error descriptor at a temporary file and later reads that file back into the
 * log. If the file or the redirection can't be had, standard error stays as it was.
 */
#include "platform/core/library_chatter.h"

#include <unistd.h>

#include "platform/core/log.h"

namespace pd {

LibraryChatter::LibraryChatter(std::string prefix) : prefix_(std::move(prefix)) {
    // Text buffered earlier must reach the real standard error, not the capture file.
    std::fflush(stderr);
    file_ = std::tmpfile();
    if (!file_) return;
    saved_ = ::dup(STDERR_FILENO);
    if (saved_ < 0 || ::dup2(::fileno(file_), STDERR_FILENO) < 0) restore();
}

LibraryChatter::~LibraryChatter() {
    restore();
    if (file_) std::fclose(file_);
}

void LibraryChatter::toLog() {
    // Comes before any logging, which would otherwise risk writing into the file being read.
    restore();
    if (!file_) return;
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) {
        if (c != '\n') {
            if (c != '\r') text.push_back(static_cast<char>(c));
            continue;
        }
        if (!text.empty()) Log::info(prefix_ + ": " + text);
        text.clear();
    }
    // The last line may lack a newline.
    if (!text.empty()) Log::info(prefix_ + ": " + text);
    std::fclose(file_);
    file_ = nullptr;
}

void LibraryChatter::restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
}

}  // namespace pd
