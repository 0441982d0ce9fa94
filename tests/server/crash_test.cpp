// The real binary under load: killed with SIGKILL mid-load and restarted, or
// stopped with SIGTERM; either way every acknowledged operation is kept and
// the ledger adds up.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "load_support.h"

using namespace servertest;

namespace {

class ServerProcess {
 public:
  ServerProcess(const TempDir& dir, const std::string& db) : portFile_(dir / "port") {
    std::remove(portFile_.c_str());
    std::vector<std::string> args = {BV_SERVER_BINARY,
                                     "--port", "0",
                                     "--database", db,
                                     "--set", "port_file=" + portFile_,
                                     "--set", "rate_per_second=0",
                                     "--set", "address_rate_per_second=0",
                                     "--set", "threads=16",
                                     "--set", "wheel_prizes=" + std::string(BV_SERVER_ASSETS_DIR) +
                                                  "/other_configuration.json",
                                     "--set", "economy.cash_limit=1",
                                     "--set", "economy.withdraw_tiers_cents=100,200",
                                     "--set", "economy.first_offer_interval=0",
                                     "--set", "economy.offer_interval=0",
                                     "--set", "economy.packet_daily_cap=1000000",
                                     "--set", "economy.packet_share=0.5"};
    std::string log = dir / "server.log";
    pid_ = fork();
    if (pid_ == 0) {
      int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (fd >= 0) {
        dup2(fd, 2);
        dup2(fd, 1);
      }
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    // Waiting for another process to come up: bounded, short polls.
    for (int i = 0; i < 400 && port_ <= 0; ++i) {
      std::ifstream in(portFile_);
      if (!(in >> port_)) {
        port_ = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
    }
  }
  ~ServerProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void Kill() { Signal(SIGKILL); }
  int Terminate() { return Signal(SIGTERM); }

 private:
  int Signal(int sig) {
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    return status;
  }
  std::string portFile_;
  pid_t pid_ = -1;
  int port_ = 0;
  bool exited_ = false;
};

// Starts the load and returns once `answers` requests were answered.
void LoadUntil(const std::string& url, const std::vector<Player>& players, Acks& acks, std::atomic<bool>& stop,
               std::thread& loader, int answers) {
  loader = std::thread([&, url] { RunMoneyLoad(url, players, 100 * 100, 16, acks, [&] { return !stop.load(); }); });
  for (int i = 0; i < 2000 && acks.answered.load() < answers; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

TEST(Crash, KillDuringLoadThenRestart) {
  TempDir dir;
  std::string db = dir / "crash.db";
  Acks acks;
  std::vector<Player> players;
  std::map<std::string, std::string> decided;  // order -> "paid" / "rejected", as acknowledged
  bool decidedTwice = false;
  {
    ServerProcess first(dir, db);
    ASSERT_GT(first.port(), 0) << "server did not start";
    players = LoginPlayers(first.Url(), 100);
    std::atomic<bool> stop{false};
    // The operator works from its own process-level connection, as the admin
    // command does, while the server is under load and then killed.
    std::thread operatorThread([&] {
      auto own = server::OpenSqlite(db);
      server::WithdrawalAdmin admin(*own);
      for (int round = 0; round < 20000 && !stop.load(); ++round) {
        try {
          for (const auto& w : admin.ListPending()) {
            bool pay = (w.orderId[0] % 2) == 0;
            if (!(pay ? admin.MarkPaid(w.orderId) : admin.Reject(w.orderId))) {
              decidedTwice |= decided.count(w.orderId) > 0;
              decided[w.orderId] = pay ? "paid" : "rejected";
            }
          }
        } catch (const server::DbError&) {
          // Busy beyond the timeout: nothing was changed; try again.
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    std::thread loader;
    LoadUntil(first.Url(), players, acks, stop, loader, 1500);
    EXPECT_GE(acks.answered.load(), 1500);
    first.Kill();
    stop = true;
    loader.join();
    operatorThread.join();
  }
  ServerProcess second(dir, db);
  ASSERT_GT(second.port(), 0) << "server did not restart on the same database";
  auto storage = server::OpenSqlite(db);
  ExpectLedgerConsistent(*storage);
  ExpectAcknowledgedDurable(*storage, acks, /*exact=*/false);
  EXPECT_FALSE(decidedTwice);
  EXPECT_FALSE(decided.empty()) << "the operator should have decided some withdrawals";
  for (const auto& [order, status] : decided)
    EXPECT_EQ(Count(*storage, "SELECT COUNT(*) FROM withdrawals WHERE order_id = ? AND status = ?", {order, status}),
              1)
        << order;
  // And it keeps serving the same players.
  GameClient c(second.Url(), players[0].device);
  auto login = c.Login();
  ASSERT_TRUE(login);
  EXPECT_EQ(login->id, players[0].id);
  EXPECT_EQ(std::llround(login->sumCash * 100), BalancesOf(*storage, players[0].id).cash);
}

TEST(Crash, TerminateFinishesInFlightRequests) {
  TempDir dir;
  std::string db = dir / "term.db";
  ServerProcess server(dir, db);
  ASSERT_GT(server.port(), 0);
  auto players = LoginPlayers(server.Url(), 20);
  Acks acks;
  std::atomic<bool> stop{false};
  std::thread loader;
  LoadUntil(server.Url(), players, acks, stop, loader, 500);
  int status = server.Terminate();
  stop = true;
  loader.join();
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  auto storage = server::OpenSqlite(db);
  ExpectLedgerConsistent(*storage);
  ExpectAcknowledgedDurable(*storage, acks, /*exact=*/false);
  std::ifstream log(dir / "server.log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"event\":\"stopped\""), std::string::npos);
}

TEST(AdminCommand, ListsPaysAndRejects) {
  TempDir dir;
  std::string db = dir / "admin.db";
  std::string order;
  {
    ServerProcess server(dir, db);
    ASSERT_GT(server.port(), 0);
    GameClient c(server.Url(), "device-admin");
    ASSERT_TRUE(c.Login());
    ASSERT_EQ(c.OpenPackets(30), 30);
    CGCashTrigger w("admin-acct", "13800000000", "Admin Name", 1.0f);
    auto r = c.Call<GCCashTrigger>(w);
    ASSERT_TRUE(r && r->isCash);
    order = r->uuid;
  }
  auto run = [&](const std::string& args, std::string* out = nullptr) {
    std::string cmd = std::string(BV_SERVER_BINARY) + " " + args + " --database " + db + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string text;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) text += buf;
    int status = p ? pclose(p) : -1;
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string listing;
  EXPECT_EQ(run("admin list", &listing), 0);
  EXPECT_NE(listing.find(order), std::string::npos) << listing;
  EXPECT_NE(listing.find("admin-acct"), std::string::npos);
  EXPECT_EQ(run("admin reject " + order), 0);
  EXPECT_NE(run("admin reject " + order), 0) << "a second refund is refused";
  EXPECT_NE(run("admin pay " + order), 0);
  EXPECT_NE(run("admin frobnicate"), 0);
  std::string help;
  EXPECT_EQ(run("--help", &help), 0);
  EXPECT_NE(help.find("admin reject ORDER"), std::string::npos);
  auto storage = server::OpenSqlite(db);
  ExpectLedgerConsistent(*storage);
  EXPECT_EQ(Count(*storage, "SELECT COUNT(*) FROM withdrawals WHERE status = 'rejected'"), 1);
}
