// The game's own brickvolley-server: started on a free loopback port, its
// refusals reported in its own words, and gone once stopped.
#include "config/local_server.h"

#include <gtest/gtest.h>

#include "tests/sim/server_health.h"
#include "tests/support/temp_dir.h"

namespace {

using bvtest::HealthStatus;

TEST(LocalServer, ListensOnAFreeLoopbackPortUntilStopped) {
  ASSERT_FALSE(LocalServer::FindBinary().empty());
  // Locals are destroyed in reverse order, so the directory declared first outlives the server
  // whose database and log sit in it.
  bvtest::TempDir dir;
  LocalServer server;
  LocalServer::Options options;
  options.database = (dir / "server.db").string();
  options.logFile = (dir / "server.log").string();
  std::string error;
  ASSERT_TRUE(server.Start(options, error)) << error;
  // Copied while the server runs, because baseUrl() is empty after Stop() and the last check still
  // needs the old address.
  const std::string base = server.baseUrl();
  // rfind from position 0 can match only at index 0, which makes this a prefix test.
  EXPECT_EQ(base.rfind("http://127.0.0.1:", 0), 0u) << base;
  EXPECT_GT(server.port(), 0);
  EXPECT_EQ(HealthStatus(base), 200);
  EXPECT_TRUE(std::filesystem::exists(dir / "server.db"));
  server.Stop();
  EXPECT_FALSE(server.Running());
  EXPECT_EQ(server.baseUrl(), "");
  EXPECT_EQ(HealthStatus(base), 0);
}

TEST(LocalServer, ARefusalAtStartIsReportedInTheServersWords) {
  bvtest::TempDir dir;
  LocalServer server;
  LocalServer::Options options;
  options.database = (dir / "server.db").string();
  options.logFile = (dir / "server.log").string();
  // The value must be a number, as in "0"; a word makes the start fail.
  options.settings = {{"economy.packet_daily_cap", "many"}};
  std::string error;
  EXPECT_FALSE(server.Start(options, error));
  EXPECT_NE(error.find("brickvolley-server stopped at start"), std::string::npos) << error;
  // Naming the key ties the failure to this setting, not to some other start problem.
  EXPECT_NE(error.find("economy.packet_daily_cap"), std::string::npos) << error;
  EXPECT_FALSE(server.Running());
}

}  // namespace
