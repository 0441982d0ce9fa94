/*
 * Finds the per-user data directory from the environment or the password database, and the
 * executable's directory from /proc, reporting failure through empty results.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "platform/log.h"

namespace engine {
namespace {

std::filesystem::path HomeDir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // The call can return 0 with found null when the user has no entry, so both are tested. pw_dir
  // points into buffer; the returned path copies it before buffer goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

std::optional<std::filesystem::path> UserDataDir() {
  std::filesystem::path base;
  // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    std::filesystem::path home = HomeDir();
    if (home.empty()) {
      Log::Error("UserDataDir: no home directory known (HOME unset), user data has nowhere to go");
      return std::nullopt;
    }
    base = home / ".local" / "share";
  }
  std::filesystem::path dir = base / "brickvolley";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A set ec supplies the message; a clear one here means the path exists but is not a directory.
  if (ec || !std::filesystem::is_directory(dir, ec)) {
    Log::Error("UserDataDir: cannot create " + dir.string() + ": " +
               (ec ? ec.message() : std::string("not a directory")));
    return std::nullopt;
  }
  return dir;
}

std::filesystem::path ExecutableDir() {
  std::error_code ec;
  // Linux links this to the running binary, so neither the working directory nor argv[0] matters.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

}  // namespace engine
