// Starts a program and reports on the steady clock when it started and when
// it ended, so a script can set a time the program itself prints on that
// clock (the game's first frame) against its start, loader included.
//
// usage: launch_clock PROGRAM [ARGS...]
// prints "launch_clock: started N ns" before the program runs and
// "launch_clock: exited N ns, status S" after it ends; the program's own
// output passes through.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

extern char** environ;

namespace {
long long SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  std::fflush(stdout);
  pid_t pid = 0;
  const long long started = SteadyNs();
  if (int err = posix_spawnp(&pid, argv[1], nullptr, nullptr, argv + 1, environ); err != 0) {
    std::fprintf(stderr, "launch_clock: cannot start %s\n", argv[1]);
    return 127;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) {
      std::perror("launch_clock: waitpid");
      return 127;
    }
  const long long exited = SteadyNs();
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("launch_clock: started %lld ns\nlaunch_clock: exited %lld ns, status %d\n", started, exited, code);
  return code;
}
