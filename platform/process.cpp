/*
 * Spawns child programs and reports their exit codes through callbacks. Start records each child's
 * pid with its callback in one mutex-guarded map; Reap polls that map, drops ended children and
 * runs their callbacks. The first successful Start hooks Reap into the frame update, and Start
 * itself also reaps, so callbacks run on whichever thread makes either call.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>

#include "platform/engine.h"

extern char** environ;

namespace engine {

namespace {

struct Started {
  std::mutex mutex;
  std::map<pid_t, std::function<void(int)>> running;
};

Started& S() {
  static auto* s = new Started();  // may be reaped during static destruction
  return *s;
}

void HookReap() {
  // The static's initialiser runs once, so repeated starts add a single hook.
  static bool hooked = [] {
    Engine::Instance().AddHook(FramePhase::Update, [] { Process::Reap(); });
    return true;
  }();
  (void)hooked;
}

}  // namespace

std::optional<std::filesystem::path> Process::FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr || program.empty() || program.find('/') != std::string::npos) return std::nullopt;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty() || dir[0] != '/') continue;  // a relative PATH entry would depend on the working directory
    std::filesystem::path candidate = std::filesystem::path(dir) / program;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

bool Process::Start(const std::vector<std::string>& argv, std::function<void(int)> onExit) {
  if (argv.empty()) return false;
  Reap();  // also when no frame loop polls (tools, a reset engine)
  std::filesystem::path program;
  if (argv[0].find('/') != std::string::npos) {
    program = argv[0];
  } else if (auto found = FindOnPath(argv[0])) {
    program = *found;
  } else {
    return false;
  }
  // posix_spawn takes mutable char pointers; cargv points into these copies, so args must stay
  // unchanged until the spawn returns.
  std::vector<std::string> args = argv;
  std::vector<char*> cargv;
  for (std::string& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, cargv.data(), environ) != 0) return false;
  HookReap();
  std::lock_guard<std::mutex> lock(S().mutex);
  S().running[pid] = std::move(onExit);
  return true;
}

void Process::Reap() {
  std::vector<std::pair<std::function<void(int)>, int>> ended;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    for (auto it = S().running.begin(); it != S().running.end();) {
      int status = 0;
      // Waiting on one pid at a time leaves children started elsewhere in the process alone.
      pid_t done = waitpid(it->first, &status, WNOHANG);
      if (done == 0) {
        ++it;
        continue;
      }
      // Exit status 3 gives 3; death by a signal or a waitpid error gives -1.
      const int code = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (it->second) ended.emplace_back(std::move(it->second), code);
      it = S().running.erase(it);
    }
  }
  // Runs after the lock is released, because a callback may call Start, which locks the same
  // non-recursive mutex.
  for (auto& [fn, code] : ended) fn(code);
}

}  // namespace engine
