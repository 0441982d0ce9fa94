// The real binary in a process of its own, for the tests that kill it or
// stop it with a signal, on either database.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "load_support.h"

namespace servertest {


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
inline void LoadUntil(const std::string& url, const std::vector<Player>& players, Acks& acks, std::atomic<bool>& stop,
               std::thread& loader, int answers) {
  loader = std::thread([&, url] { RunMoneyLoad(url, players, 100 * 100, 16, acks, [&] { return !stop.load(); }); });
  for (int i = 0; i < 2000 && acks.answered.load() < answers; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}


// SIGKILL in the middle of a burst of money operations, with an operator
// deciding withdrawals from its own connection and an intruder using other
// installations' secrets; then a restart on the same database. Every
// acknowledged operation is there, the ledger equals the balances and the
// intruder changed nothing.
inline void KillDuringLoadThenRestart(const TempDir& dir, const std::string& db,
                                      const std::function<std::unique_ptr<server::Database>()>& open) {
  Acks acks;
  std::vector<Player> players;
  std::map<std::string, std::string> decided;  // order -> "paid" / "rejected", as acknowledged
  bool decidedTwice = false;
  std::atomic<int> intruderAnswered{0}, intruderRefused{0};
  {
    ServerProcess first(dir, db);
    ASSERT_GT(first.port(), 0) << "server did not start";
    players = LoginPlayers(first.Url(), 100);
    std::atomic<bool> stop{false};
    // The operator works from its own process-level connection, as the admin
    // command does, while the server is under load and then killed.
    std::thread operatorThread([&] {
      auto own = open();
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
    // Someone who knows the players' installation ids and user ids, but not
    // their secrets.
    std::thread intruder([&] {
      httplib::Client http(first.Url());
      http.set_read_timeout(10, 0);
      for (int i = 0; !stop.load() && i < 5000; ++i) {
        Player p = players[static_cast<size_t>(i) % 10];
        p.secret = "intruder-secret-" + std::to_string(i % 10) + "-000000000000";
        CGLookAd look(-1);
        CGCash open;
        CGBubble bubble;
        for (CGBase* req : std::initializer_list<CGBase*>{&look, &open, &bubble}) {
          Sent s = PostAs(http, p, *req);
          if (s.status == 200) ++intruderAnswered;
          else if (s.status == 403) ++intruderRefused;
        }
      }
    });
    std::thread loader;
    LoadUntil(first.Url(), players, acks, stop, loader, 1500);
    EXPECT_GE(acks.answered.load(), 1500);
    first.Kill();
    stop = true;
    loader.join();
    operatorThread.join();
    intruder.join();
  }
  ServerProcess second(dir, db);
  ASSERT_GT(second.port(), 0) << "server did not restart on the same database";
  auto storage = open();
  ExpectLedgerConsistent(*storage);
  ExpectAcknowledgedDurable(*storage, acks, /*exact=*/false);
  EXPECT_FALSE(decidedTwice);
  EXPECT_FALSE(decided.empty()) << "the operator should have decided some withdrawals";
  for (const auto& [order, status] : decided)
    EXPECT_EQ(Count(*storage, "SELECT COUNT(*) FROM withdrawals WHERE order_id = ? AND status = ?", {order, status}),
              1)
        << order;
  EXPECT_EQ(intruderAnswered.load(), 0);
  EXPECT_GT(intruderRefused.load(), 0);
  for (const Player& p : players)
    EXPECT_EQ(Count(*storage, "SELECT COUNT(*) FROM users WHERE id = ? AND secret_hash = ?",
                    {p.id, server::SecretHash(p.device, p.secret)}),
              1)
        << p.device;
  // And it keeps serving the same players.
  GameClient c(second.Url(), players[0].device);
  c.secret = players[0].secret;
  auto login = c.Login();
  ASSERT_TRUE(login);
  EXPECT_EQ(login->id, players[0].id);
  EXPECT_EQ(std::llround(login->sumCash * 100), BalancesOf(*storage, players[0].id).cash);
}

}  // namespace servertest
