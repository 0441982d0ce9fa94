// The real binary under load: killed with SIGKILL mid-load and restarted, or
// stopped with SIGTERM; either way every acknowledged operation is kept and
// the ledger adds up.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "crash_support.h"

using namespace servertest;

TEST(Crash, KillDuringLoadThenRestart) {
  TempDir dir;
  std::string db = dir / "crash.db";
  KillDuringLoadThenRestart(dir, db, [db] { return server::OpenSqlite(db); });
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
