#pragma once
// Starting helper programs (notify-send, xdg-open) the safe way: an argument
// vector handed to posix_spawn, never a shell, the program found on an
// absolute PATH entry. Started programs are not waited for by the caller;
// Reap() collects those that ended (the frame loop calls it), so none stays
// a zombie.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Process {
 public:
  // The program's path on an absolute PATH entry, when executable there.
  static std::optional<std::filesystem::path> FindOnPath(const std::string& program);

  // Starts argv[0] (looked up on PATH unless it holds a '/') with the rest as
  // its arguments. `onExit` (optional) runs from Reap() with the exit status
  // (-1 when the program did not exit normally). False when it could not start.
  static bool Start(const std::vector<std::string>& argv, std::function<void(int status)> onExit = {});
  // Collects ended programs without blocking.
  static void Reap();
};

}  // namespace engine
