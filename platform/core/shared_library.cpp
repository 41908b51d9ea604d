/*
 * Wraps the dynamic loader so that failures come back as text instead of a bare null. open yields
 * an object holding the handle, through which symbol looks up addresses.
 */
#include "platform/core/shared_library.h"

#include <dlfcn.h>

#include <system_error>

namespace pd {
namespace {

// dlerror() usually names the file already; the line names it once either way.
std::string lastDlError(const std::string& file) {
    // dlerror clears the message as it returns it, so it is read once and copied.
    const char* e = ::dlerror();
    const std::string why = e ? e : "unknown error";
    return why.find(file) != std::string::npos ? why : file + ": " + why;
}

}  // namespace

std::optional<SharedLibrary> SharedLibrary::open(const std::string& file, std::string& error) {
    ::dlerror();
    // RTLD_NOW makes unresolved functions fail here rather than at their first call; RTLD_LOCAL
    // keeps the library's symbols from resolving references in libraries loaded later.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = lastDlError(file);
        return std::nullopt;
    }
    return SharedLibrary(handle, file);
}

void* SharedLibrary::symbol(const char* name, std::string& error) const {
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    if (!address) error = lastDlError(file_);
    return address;
}

std::filesystem::path executableDirectory() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace pd
