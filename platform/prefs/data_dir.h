#pragma once
// Where the game keeps the player's files (settings, progress).

#include <filesystem>

namespace pd {

// $XDG_DATA_HOME/paradrop when XDG_DATA_HOME is an absolute path, otherwise
// $HOME/.local/share/paradrop; without HOME, ".paradrop" in the current directory.
std::filesystem::path defaultDataDirectory();

// Creates dir and any missing parents with mode 0700 (whatever the umask).
// An existing directory is accepted as it is. Returns false when dir can't be
// made a directory, saying so in one error line (once per directory in a run:
// the settings and the analytics both ask).
bool ensureDataDirectory(const std::filesystem::path& dir);

// True when files can be made in dir. Otherwise says, once per directory in a
// run, that nothing can be saved there, and returns false.
bool dataDirectoryWritable(const std::filesystem::path& dir);

}  // namespace pd
