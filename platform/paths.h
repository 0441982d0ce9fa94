#pragma once
// Where the game keeps its per-user files and where it runs from.
#include <filesystem>
#include <optional>

namespace engine {

// The per-user data directory: $XDG_DATA_HOME/brickvolley when XDG_DATA_HOME
// is an absolute path, else ~/.local/share/brickvolley (HOME, else the
// password database). The directory is created when missing. Answers nullopt,
// with an error logged, when no home is known or the directory cannot be made.
std::optional<std::filesystem::path> UserDataDir();

// The directory holding the running executable (empty when it cannot be read).
std::filesystem::path ExecutableDir();

}  // namespace engine
