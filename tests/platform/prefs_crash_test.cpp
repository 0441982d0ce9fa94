// Kills real writer processes with SIGKILL in the middle of their writes and
// checks that the store file stays sound and keeps every acknowledged write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/log.h"
#include "platform/prefs.h"
#include "tests/support/temp_dir.h"

using engine::PlayerPrefs;

namespace {

constexpr const char* kWriterEnv = "BV_PREFS_CRASH_WRITER";
constexpr const char* kRoundEnv = "BV_PREFS_CRASH_ROUND";
constexpr int kMaxWrites = 5000;  // a writer nobody kills still ends

std::string Blob(int round, int i) { return std::string(60000, static_cast<char>('a' + i % 26)) + std::to_string(round * 100000 + i); }

// The writer: each iteration writes three keys and only then acknowledges the
// iteration number on stdout, so an acknowledged iteration is fully durable.
[[noreturn]] void RunWriter(const char* path, int round) {
  engine::Log::SetEcho(false);
  if (!PlayerPrefs::UseFileStore(path)) _exit(2);
  const std::string prefix = "r" + std::to_string(round) + "k";
  for (int i = 0; i < kMaxWrites; ++i) {
    bool ok = PlayerPrefs::SetInt(prefix + std::to_string(i), i) && PlayerPrefs::SetString("blob", Blob(round, i)) &&
              PlayerPrefs::SetInt("last", round * 100000 + i);
    if (!ok) _exit(3);
    std::string ack = std::to_string(i) + "\n";
    if (write(STDOUT_FILENO, ack.data(), ack.size()) != static_cast<ssize_t>(ack.size())) _exit(4);
  }
  _exit(0);
}

// The test binary re-executes itself as the writer; this runs before main().
const bool kWriterMode = [] {
  if (const char* path = std::getenv(kWriterEnv)) {
    const char* round = std::getenv(kRoundEnv);
    RunWriter(path, round != nullptr ? std::atoi(round) : 0);
  }
  return false;
}();

struct Killed {
  int lastAck = -1;  // highest acknowledged iteration
  bool killedWhileWriting = false;
};

// Starts a writer, kills it after `acks` acknowledgements and collects every
// acknowledgement that made it into the pipe before it died.
Killed RunAndKill(const std::filesystem::path& path, int round, int acks) {
  Killed result;
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    setenv(kWriterEnv, path.c_str(), 1);
    setenv(kRoundEnv, std::to_string(round).c_str(), 1);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    execv(self, argv);
    _exit(127);
  }
  close(fds[1]);
  std::string pending;
  int seen = 0;
  bool killed = false;
  auto consume = [&](const char* data, ssize_t n) {
    pending.append(data, static_cast<size_t>(n));
    size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      result.lastAck = std::stoi(pending.substr(0, newline));
      pending.erase(0, newline + 1);
      ++seen;
    }
  };
  char buffer[256];
  while (true) {
    pollfd p{fds[0], POLLIN, 0};
    // Bounded: a writer that hangs fails the test instead of stalling it.
    if (poll(&p, 1, 20000) <= 0) {
      ADD_FAILURE() << "writer went silent";
      kill(pid, SIGKILL);
      break;
    }
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    consume(buffer, n);
    if (!killed && seen >= acks) {
      kill(pid, SIGKILL);
      killed = true;
    }
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.killedWhileWriting = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (!result.killedWhileWriting) ADD_FAILURE() << "writer ended on its own, status " << status;
  return result;
}

std::string IntegrityCheck(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open";
  }
  std::string verdict;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) verdict += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  } else {
    verdict = sqlite3_errmsg(db);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return verdict;
}

TEST(PlayerPrefsCrash, WritersKilledMidWriteLoseNothingAcknowledged) {
  engine::Log::SetEcho(false);
  bvtest::TempDir dir;
  const std::filesystem::path path = dir / "prefs.db";
  std::vector<int> lastAcks;
  // Different kill points per round; each round adds to what earlier ones left.
  for (int round = 0; round < 8; ++round) {
    Killed killed = RunAndKill(path, round, 3 + round * 7);
    ASSERT_TRUE(killed.killedWhileWriting);
    ASSERT_GE(killed.lastAck, 0);
    lastAcks.push_back(killed.lastAck);

    ASSERT_EQ(IntegrityCheck(path), "ok") << "round " << round;
    ASSERT_TRUE(PlayerPrefs::UseFileStore(path));
    for (int r = 0; r <= round; ++r) {
      for (int i = 0; i <= lastAcks[r]; ++i) {
        std::string key = "r" + std::to_string(r) + "k" + std::to_string(i);
        ASSERT_EQ(PlayerPrefs::GetInt(key, -1), i) << key;
      }
    }
    // The last writes may go one iteration past the last acknowledgement, and
    // the text is always one whole value, never a torn mix.
    int last = PlayerPrefs::GetInt("last", -1);
    EXPECT_GE(last, round * 100000 + lastAcks[round]);
    EXPECT_LE(last, round * 100000 + lastAcks[round] + 1);
    std::string blob = PlayerPrefs::GetString("blob");
    EXPECT_TRUE(blob == Blob(round, last - round * 100000) || blob == Blob(round, last - round * 100000 + 1))
        << "blob of " << blob.size() << " bytes";
    PlayerPrefs::UseMemoryStore();
  }
}

}  // namespace
