/*
 * Starts one program per ChildProcess by fork and exec, then polls, stops and reaps it. Start
 * returns only once the exec has succeeded or failed, because a close-on-exec pipe carries the
 * child's errno back to the waiting parent. Pids of started children also go into a process-wide
 * table, which the exit and signal handlers walk to send SIGTERM. Running and Stop take a pid out
 * of the table once they have finished with the child, and set pid_ to -1 so that it is not
 * signalled again.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/log.h"

namespace engine {

namespace {

// Children still running, for the exit and signal handlers. A fixed table
// of atomics: a signal handler may read it without taking a lock.
constexpr int kMaxChildren = 16;
std::atomic<pid_t> g_children[kMaxChildren];

// Claims the first slot holding 0; the compare-and-swap keeps two threads from taking the same
// one.
void Remember(pid_t pid) {
  for (auto& slot : g_children) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, pid)) return;
  }
}

void Forget(pid_t pid) {
  for (auto& slot : g_children) {
    // A failed exchange overwrites `expected` with the slot's content, so it is set afresh for
    // each slot.
    pid_t expected = pid;
    slot.compare_exchange_strong(expected, 0);
  }
}

// Only sends the signal and does not wait, so it is brief enough for a signal handler. A slot
// holding 0 must be skipped, since kill with pid 0 would signal the game's own process group.
void TerminateAll() {
  for (auto& slot : g_children) {
    const pid_t pid = slot.load();
    if (pid > 0) ::kill(pid, SIGTERM);
  }
}

struct sigaction g_previous[3];
const int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// Installed only where the signal had its default action, so restoring g_previous brings that
// default back. The signal is blocked while its handler runs, so the raised one takes effect when
// this returns.
void OnFatalSignal(int sig) {
  TerminateAll();
  // Then die of the signal as the game would have without us.
  for (int i = 0; i < 3; ++i)
    if (kSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  raise(sig);
}

void InstallHandlersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(TerminateAll);
    for (int i = 0; i < 3; ++i) {
      struct sigaction current {};
      sigaction(kSignals[i], nullptr, &current);
      // A handler someone else installed (the window toolkit turns SIGINT
      // into a quit event) keeps working; the exit handler covers that path.
      if (current.sa_handler != SIG_DFL) continue;
      struct sigaction ours {};
      ours.sa_handler = OnFatalSignal;
      sigemptyset(&ours.sa_mask);
      sigaction(kSignals[i], &ours, &g_previous[i]);
    }
  });
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_), exitStatus_(other.exitStatus_) {
  // The emptied source's destructor then finds nothing to stop. The table holds pids, not objects,
  // so a move leaves it alone.
  other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Stop();
    pid_ = other.pid_;
    exitStatus_ = other.exitStatus_;
    other.pid_ = -1;
  }
  return *this;
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& outputFile, std::string& error) {
  // A child already held is stopped first, even if the new start then fails.
  Stop();
  if (argv.empty() || argv[0].empty()) {
    error = "no program to start";
    Log::Error("Cannot start a helper program: " + error);
    return false;
  }
  if (access(argv[0].c_str(), X_OK) != 0) {
    error = argv[0] + " is not an executable file: " + std::strerror(errno);
    Log::Error("Cannot start " + argv[0] + ": " + error);
    return false;
  }
  // Everything the child needs is made before fork: after it, only calls
  // that are safe in a child of a threaded process.
  std::vector<char*> args;
  // These pointers borrow argv's strings, and execv needs the null entry that ends the list.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int out = -1;
  if (!outputFile.empty()) {
    // The mode counts only when the file is created. The close-on-exec flag does not pass to
    // dup2's copies, so the child keeps just its standard streams.
    out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out < 0) {
      error = "cannot open " + outputFile + ": " + std::strerror(errno);
      Log::Error("Cannot start " + argv[0] + ": " + error);
      return false;
    }
  }
  int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Reports a failed exec to the parent through a close-on-exec pipe.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    if (out >= 0) ::close(out);
    if (devNull >= 0) ::close(devNull);
    Log::Error("Cannot start " + argv[0] + ": " + error);
    return false;
  }
  InstallHandlersOnce();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);  // the game died before the line above
#endif
    // Signals the game ignores or blocks must not carry over.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    execv(args[0], args.data());
    int err = errno;
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    // _exit skips the atexit handlers; a plain exit would run TerminateAll in the forked copy and
    // signal the game's other children.
    _exit(127);
  }
  // Saved at once, as the close calls below may change errno.
  const int forkErrno = errno;
  ::close(report[1]);
  if (out >= 0) ::close(out);
  if (devNull >= 0) ::close(devNull);
  if (pid < 0) {
    ::close(report[0]);
    error = std::string("fork: ") + std::strerror(forkErrno);
    Log::Error("Cannot start " + argv[0] + ": " + error);
    return false;
  }
  // A successful exec closes the child's write end and the read returns 0; a failed one delivers a
  // whole int. This works only because the parent has already closed its own write end.
  int execErrno = 0;
  ssize_t n;
  do {
    n = read(report[0], &execErrno, sizeof execErrno);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof execErrno)) {
    // The failed child is reaped here, since pid_ is not set for it.
    waitpid(pid, nullptr, 0);
    error = std::string("exec: ") + std::strerror(execErrno);
    Log::Error("Cannot start " + argv[0] + ": " + error);
    return false;
  }
  pid_ = pid;
  Remember(pid);
  return true;
}

// Polls without blocking, and reaps the child once it has ended. An error from waitpid also counts
// as not running.
bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  if (r == pid_) exitStatus_ = status;
  Forget(pid_);
  pid_ = -1;
  return false;
}

void ChildProcess::Stop(double graceSeconds) {
  if (pid_ <= 0) return;
  const pid_t pid = pid_;
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(graceSeconds);
  int status = 0;
  pid_t r = 0;
  // The child is checked before the clock, so even a grace of 0 gives it one check. The caller is
  // blocked meanwhile, in naps of 10 ms.
  while ((r = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (r == 0) {
    Log::Warning("Helper program " + std::to_string(pid) + " did not stop within its grace time; killing it");
    ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this wait without a deadline is normally short; it also clears
    // the zombie.
    waitpid(pid, &status, 0);
  }
  Forget(pid);
  pid_ = -1;
}

std::string ChildProcess::FirstExecutable(const std::vector<std::string>& candidates) {
  for (const std::string& c : candidates) {
    struct stat st {};
    // The regular-file test matters because a searchable directory passes X_OK too.
    if (!c.empty() && ::stat(c.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(c.c_str(), X_OK) == 0) return c;
  }
  return "";
}

}  // namespace engine
