#pragma once
// Helper programs the game runs beside itself (its own local server). A
// child is started from an argument vector, never through a shell, so no
// argument is ever read as a command. Its failure to start is logged where
// it happens.
//
// Children do not outlive the game: ChildProcess stops its child when it is
// destroyed, every child still running is stopped at a normal exit and when
// the game dies of SIGINT, SIGTERM or SIGHUP, and on Linux the kernel sends
// the child SIGTERM when the game is killed outright.
#include <string>
#include <sys/types.h>
#include <vector>

namespace engine {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;

  // Starts argv[0] (a path; not searched on PATH) with these arguments. Its
  // standard input is /dev/null; its output and errors go to `outputFile`
  // (appended) when given, else to the game's own. False, with the reason
  // logged and in `error`, when it cannot start.
  bool Start(const std::vector<std::string>& argv, const std::string& outputFile, std::string& error);

  bool Running();
  pid_t pid() const { return pid_; }
  // Asks the child to stop (SIGTERM), waits up to `graceSeconds` real time,
  // then kills it. Nothing happens when no child runs.
  void Stop(double graceSeconds = 5.0);

  // The first of `candidates` that is an executable file ("" when none is).
  static std::string FirstExecutable(const std::vector<std::string>& candidates);

 private:
  pid_t pid_ = -1;
  int exitStatus_ = 0;
};

}  // namespace engine
