#include "platform/prefs/data_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "platform/core/log.h"

namespace pd {
namespace fs = std::filesystem;

namespace {

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Makes one level; 0 on success, otherwise the errno that explains the failure.
int makeLevel(const fs::path& level) {
    struct stat st {};
    if (::stat(level.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    if (::mkdir(level.c_str(), 0700) != 0) {
        // Someone else may have made it in the meantime.
        if (errno == EEXIST && ::stat(level.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
        return errno;
    }
    // mkdir's mode is filtered through the umask; the player's files stay private regardless.
    return ::chmod(level.c_str(), 0700) == 0 ? 0 : errno;
}

// Each directory's trouble is told once, however many parts of the game ask.
void reportOnce(const fs::path& dir, const std::string& line) {
    static std::mutex guard;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> lock(guard);
    if (told.insert(dir.lexically_normal().string()).second) Log::error(line);
}

}  // namespace

fs::path defaultDataDirectory() {
    if (const char* xdg = nonEmptyEnv("XDG_DATA_HOME")) {
        fs::path base(xdg);
        // The XDG rules say relative values are invalid and must be ignored.
        if (base.is_absolute()) return base / "paradrop";
    }
    if (const char* home = nonEmptyEnv("HOME")) return fs::path(home) / ".local" / "share" / "paradrop";
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    return (ec ? fs::path(".") : cwd) / ".paradrop";
}

bool ensureDataDirectory(const fs::path& dir) {
    int error = dir.empty() ? ENOENT : 0;
    fs::path level;
    for (auto part = dir.begin(); error == 0 && part != dir.end(); ++part) {
        if (part->empty()) continue;  // the trailing-slash element
        level /= *part;
        error = makeLevel(level);
    }
    if (error != 0) {
        reportOnce(dir, "data directory: could not create " + dir.string() + " (" +
                            std::generic_category().message(error) + "); nothing is saved in this run");
        return false;
    }
    return true;
}

bool dataDirectoryWritable(const fs::path& dir) {
    // As the process itself would create files: effective ids and capabilities.
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
    const int error = errno;
    reportOnce(dir, "data directory: cannot write " + dir.string() + " (" + std::generic_category().message(error) +
                        "); nothing is saved in this run");
    return false;
}

}  // namespace pd
