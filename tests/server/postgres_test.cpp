// The PostgreSQL backend against a throw-away cluster that the test starts
// itself: Unix socket only (no TCP port at all), under a temporary directory.
// Skipped when the PostgreSQL server binaries or libpq support are missing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <glob.h>

#include "crash_support.h"

using namespace servertest;

void RunGameSession(GameClient& c, server::Database& db);

namespace {

std::string FindBinDir() {
  glob_t g{};
  std::string found;
  // The matches come back sorted as text and the last one wins, so with versions 14 and 16
  // installed the tools of 16 are used. No match leaves the result empty, which the constructor
  // turns into a skip reason.
  if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &g) == 0 && g.gl_pathc > 0)
    found = fs::path(g.gl_pathv[g.gl_pathc - 1]).parent_path().string();
  globfree(&g);
  return found;
}

// Owns one running server for as long as the object lives. The constructor stops at the first step
// that fails, leaving started_ false and the reason in why_, so a machine that cannot run
// PostgreSQL skips the tests instead of failing them.
class Cluster {
 public:
  Cluster() {
    bin_ = FindBinDir();
    if (bin_.empty()) {
      why_ = "PostgreSQL server binaries not installed";
      return;
    }
    // PostgreSQL refuses to run as root: run it as the postgres account then.
    if (geteuid() == 0) {
      if (std::system("id postgres >/dev/null 2>&1") != 0 || std::system("command -v runuser >/dev/null") != 0) {
        why_ = "running as root without a postgres account";
        return;
      }
      as_ = "runuser -u postgres -- ";
      // The directory comes from mkdtemp with mode 0700 for the current user. The later commands
      // run as postgres and create the data and log files in it, so that account needs both access
      // and ownership.
      chmod(dir_.path().c_str(), 0755);
      if (std::system(("chown postgres " + dir_.path().string()).c_str()) != 0) {
        why_ = "cannot hand the cluster directory to postgres";
        return;
      }
    }
    // Without TCP the port only forms part of the socket's file name, but clients must still give
    // the same one. Process 45678 gets 20000 + 5678 = 25678.
    port_ = std::to_string(20000 + (getpid() % 20000));
    std::string data = dir_ / "data";
    std::string log = dir_ / "pg.log";
    if (!Run(bin_ + "/initdb -D " + data + " -A trust -U bv --no-sync -E UTF8 >" + (dir_ / "initdb.log") + " 2>&1")) {
      why_ = "initdb failed";
      return;
    }
    // listen_addresses='' : the cluster is reachable through its socket only.
    if (!Run(bin_ + "/pg_ctl -D " + data + " -l " + log + " -w -t 30 -o \"-k " + dir_.path().string() +
             " -c listen_addresses='' -p " + port_ + " -c fsync=off\" start >/dev/null 2>&1")) {
      // The -w -t 30 options make pg_ctl wait up to 30 seconds for the server to come up, so
      // reaching the next step means it accepts connections.
      why_ = "the PostgreSQL server did not start";
      return;
    }
    started_ = true;
  }
  ~Cluster() {
    // An immediate stop skips the shutdown checkpoint, which is fine for data about to be deleted.
    // Waiting for it matters: dir_ is destroyed after this body, and the server must be gone
    // before its files are.
    if (started_) Run(bin_ + "/pg_ctl -D " + (dir_ / "data") + " -m immediate -w stop >/dev/null 2>&1");
  }
  bool ready() const { return started_; }
  const std::string& why() const { return why_; }

  // A fresh database per test, returned as a libpq URL.
  std::string NewDatabase() {
    // The counter keeps names distinct within the cluster: bv_test_1, bv_test_2 and so on. An
    // empty return means createdb failed. In the URL the host is a directory path, which libpq
    // takes as the place of the Unix socket.
    std::string name = "bv_test_" + std::to_string(++count_);
    if (!Run(bin_ + "/createdb -h " + dir_.path().string() + " -p " + port_ + " -U bv " + name)) return "";
    return "postgresql://bv@/" + name + "?host=" + dir_.path().string() + "&port=" + port_;
  }

 private:
  // The whole command goes to an inner shell started under as_, so its redirections also open
  // their files as that account. With as_ empty it runs as the current user.
  bool Run(const std::string& cmd) { return std::system((as_ + "sh -c '" + Escape(cmd) + "'").c_str()) == 0; }
  // Closes the quote, adds an escaped quote and reopens it, so it's becomes it'\''s. The empty
  // quotes after listen_addresses need this to survive the outer shell.
  static std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '\'') out += "'\\''";
      else out += c;
    }
    return out;
  }
  TempDir dir_;
  std::string bin_, as_, port_, why_;
  bool started_ = false;
  int count_ = 0;
};

}  // namespace

class Postgres : public ::testing::Test {
 protected:
  // One cluster serves the whole suite, and tests are kept apart by their databases. Without libpq
  // cluster_ stays null.
  static void SetUpTestSuite() {
    if (server::PostgresAvailable()) cluster_ = new Cluster();
  }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }
  void SetUp() override {
    // This check must come before the next one, which dereferences cluster_.
    if (!server::PostgresAvailable()) GTEST_SKIP() << "built without libpq";
    if (!cluster_->ready()) GTEST_SKIP() << cluster_->why();
    url_ = cluster_->NewDatabase();
    ASSERT_FALSE(url_.empty()) << "createdb failed";
  }
  std::unique_ptr<TestServer> Serve() {
    // TestServer applies this callback before it opens the database, so url_ replaces its default
    // file path.
    return std::make_unique<TestServer>([&](server::Settings& s) {
      s.database = url_;
      s.dbPoolSize = 12;
      s.threads = 24;
    });
  }
  static Cluster* cluster_;
  std::string url_;
  TempDir dir_;  // for a server in a process of its own
};
Cluster* Postgres::cluster_ = nullptr;

TEST_F(Postgres, GameSession) {
  auto s = Serve();
  EXPECT_EQ(s->db->Kind(), "postgresql");
  GameClient c(s->Url(), "device-pg");
  RunGameSession(c, *s->db);
}

TEST_F(Postgres, MigrationsApplyOnceAndIdentityHolds) {
  auto s = Serve();
  s->db->Migrate();  // a second start on the same database changes nothing
  EXPECT_EQ(Count(*s->db, "SELECT COUNT(*) FROM schema_migrations"),
            static_cast<std::int64_t>(server::Migrations().size()));
  GameClient owner(s->Url(), "device-pg-owner");
  ASSERT_TRUE(owner.Login());
  GameClient other(s->Url(), "device-pg-other");
  // The client now claims the owner's user id while still sending its own device header, so the
  // server has to refuse the mismatch and write nothing to the ledger.
  other.userId = owner.userId;
  CGBubble b;
  EXPECT_EQ(other.Send(b).status, 403);
  EXPECT_EQ(Count(*s->db, "SELECT COUNT(*) FROM ledger"), 0);
}

TEST_F(Postgres, ConcurrentMoneyOperationsKeepTheLedger) {
  auto s = Serve();
  auto players = LoginPlayers(s->Url(), 100);
  Acks acks;
  std::atomic<bool> done{false};
  std::map<std::string, int> decided;
  std::mutex decidedMutex;
  std::thread op([&] {
    server::WithdrawalAdmin admin(*s->db);
    for (int round = 0; round < 100000; ++round) {
      // Read before listing, so one full pass still follows the end of the load. Checked after the
      // pass instead, the loop could leave withdrawals undecided that arrived during it.
      bool last = done.load();
      for (const auto& w : admin.ListPending()) {
        // Both calls return something empty on success, hence the negation. The character code of
        // the order id's second character picks the outcome: '1' (49) is paid, 'b' (98) is
        // rejected.
        bool ok = !((w.orderId[1] % 2) ? admin.MarkPaid(w.orderId) : admin.Reject(w.orderId));
        if (ok) {
          std::lock_guard<std::mutex> lock(decidedMutex);
          ++decided[w.orderId];
        }
      }
      if (last) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  RunMoneyLoad(s->Url(), players, 100 * 100, 16, acks);
  done = true;
  // After the join no other thread touches decided, so the loop below reads it without the lock.
  op.join();
  EXPECT_EQ(acks.failed.load(), 0) << acks.FailureSummary();
  ExpectLedgerConsistent(*s->db);
  ExpectAcknowledgedDurable(*s->db, acks, /*exact=*/true);
  // A count of 2 would mean that the same withdrawal was successfully decided twice.
  for (const auto& [order, n] : decided) EXPECT_EQ(n, 1) << order;
}

TEST_F(Postgres, KillDuringLoadThenRestart) {
  std::string url = url_;
  KillDuringLoadThenRestart(dir_, url, [url] { return server::OpenPostgres(url, 2); });
}
