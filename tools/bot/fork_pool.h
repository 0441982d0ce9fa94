#pragma once
// Plays levels in forked worker processes, a few at a time. The game's
// managers are process-wide, so a process is the unit of parallel play; each
// level starts from a fresh scene, so the levels are independent.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <type_traits>
#include <vector>

#include "sim/bot.h"

namespace bot {

// Runs `play(level)` for every level in up to `workers` processes at once;
// `done` sees each result in level-list order as soon as it and all before it
// are in. A worker that dies reports `died(level)` instead. The result travels
// through a pipe, so it must be trivially copyable.
template <class Result>
void ForkEach(const std::vector<int>& levels, int workers, const std::function<Result(int)>& play,
              const std::function<Result(int)>& died, const std::function<void(size_t, const Result&)>& done) {
  static_assert(std::is_trivially_copyable_v<Result>);
  struct Worker {
    pid_t pid;
    int fd;
    size_t index;
  };
  std::vector<Worker> running;
  std::map<size_t, Result> finished;
  size_t next = 0, reported = 0;
  while (next < levels.size() || !running.empty()) {
    while (next < levels.size() && static_cast<int>(running.size()) < workers) {
      int fds[2];
      if (pipe(fds) != 0) break;
      std::fflush(nullptr);
      pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        const Result r = play(levels[next]);
        sim::WriteAll(fds[1], &r, sizeof r);
        _exit(0);
      }
      close(fds[1]);
      if (pid < 0) {
        close(fds[0]);
        break;
      }
      running.push_back({pid, fds[0], next++});
    }
    if (running.empty()) {  // no process could be made: play here
      done(next, play(levels[next]));
      ++next;
      ++reported;
      continue;
    }
    std::vector<pollfd> fds;
    for (auto& w : running) fds.push_back({w.fd, POLLIN, 0});
    poll(fds.data(), fds.size(), -1);
    for (size_t i = running.size(); i-- > 0;) {
      if (!fds[i].revents) continue;
      Result r{};
      const bool got = sim::ReadAll(running[i].fd, &r, sizeof r);
      close(running[i].fd);
      waitpid(running[i].pid, nullptr, 0);
      finished[running[i].index] = got ? r : died(levels[running[i].index]);
      running.erase(running.begin() + static_cast<long>(i));
    }
    while (finished.count(reported)) {
      done(reported, finished[reported]);
      finished.erase(reported++);
    }
  }
}

}  // namespace bot
