#include <fstream>
#include <mutex>

#include "server_test_support.h"

using namespace servertest;

TEST(Settings, FileThenEnvironmentWithClearErrors) {
  TempDir dir;
  std::string file = dir / "server.conf";
  std::ofstream(file) << "# comment\nport = 9001\nhost=0.0.0.0\n\neconomy.cash_limit = 50\n"
                         "economy.wheel_weights = 0,1,0,1,1,1,1,1\neconomy.offer_interval = 1.5\n";
  server::Settings s;
  ASSERT_EQ(server::LoadSettingsFile(s, file), std::nullopt);
  EXPECT_EQ(s.port, 9001);
  EXPECT_EQ(s.host, "0.0.0.0");
  EXPECT_EQ(s.economy.cashLimitCents, 5000);
  EXPECT_EQ(s.economy.wheelWeights, (std::vector<int>{0, 1, 0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(s.economy.offerIntervalMs, 1500);

  std::string e1 = "BV_SERVER_PORT=9002", e2 = "BV_SERVER_ECONOMY_PACKET_DAILY_CAP=7", e3 = "PATH=/bin";
  char* env[] = {e1.data(), e2.data(), e3.data(), nullptr};
  ASSERT_EQ(server::LoadSettingsEnv(s, env), std::nullopt);
  EXPECT_EQ(s.port, 9002);
  EXPECT_EQ(s.economy.packetDailyCap, 7);

  std::string bad = "BV_SERVER_PORT=abc";
  char* badEnv[] = {bad.data(), nullptr};
  EXPECT_NE(server::LoadSettingsEnv(s, badEnv), std::nullopt);
  EXPECT_NE(server::ApplySetting(s, "no_such_key", "1"), std::nullopt);
  EXPECT_NE(server::ApplySetting(s, "economy.wheel_weights", "1,x"), std::nullopt);
  std::ofstream(dir / "broken.conf") << "port 9000\n";
  auto err = server::LoadSettingsFile(s, dir / "broken.conf");
  ASSERT_TRUE(err);
  EXPECT_NE(err->find(":1:"), std::string::npos);
}

// Numbers a double can hold but the setting cannot: each is refused with the
// key and the reason, and the setting keeps its value. 1e300 units once
// became INT64_MIN cents and a login answered "cashLimit":-2147483648.
TEST(Settings, NumbersOutOfRangeRefusedAndNothingChanged) {
  struct Case {
    const char* key;
    const char* value;
    const char* reason;
  };
  const Case cases[] = {
      {"economy.cash_limit", "1e300", "out of range"},
      {"economy.cash_limit", "2147483648", "out of range"},
      {"economy.cash_limit", "-0.5", "out of range"},
      {"economy.cash_limit", "nan", "not a finite amount"},
      {"economy.cash_limit", "inf", "not a finite amount"},
      {"economy.cash_limit", "1e400", "not a finite amount"},
      {"economy.min_packet", "1e19", "out of range"},
      {"economy.offer_interval", "1e300", "out of range"},
      {"economy.day_offset", "-1", "out of range"},
      {"economy.first_offer_interval", "nan", "not a finite number"},
      {"economy.packet_share", "1e400", "not a finite number"},
      {"economy.first_packet_share", "0.3,nan", "not a comma-separated list"},
      {"header_timeout", "inf", "not a finite number"},
      {"port", "99999999999", "not a whole number"},
  };
  for (const Case& c : cases) {
    server::Settings s;
    const server::Settings before = s;
    auto err = server::ApplySetting(s, c.key, c.value);
    ASSERT_TRUE(err) << c.key << " = " << c.value;
    EXPECT_NE(err->find(std::string("'") + c.key + "'"), std::string::npos) << *err;
    EXPECT_NE(err->find(c.reason), std::string::npos) << *err;
    EXPECT_EQ(s.economy.cashLimitCents, before.economy.cashLimitCents) << c.key;
    EXPECT_EQ(s.economy.minPacketCents, before.economy.minPacketCents) << c.key;
    EXPECT_EQ(s.economy.offerIntervalMs, before.economy.offerIntervalMs) << c.key;
    EXPECT_EQ(s.economy.dayOffsetMs, before.economy.dayOffsetMs) << c.key;
    EXPECT_EQ(s.economy.firstPacketShare, before.economy.firstPacketShare) << c.key;
    EXPECT_EQ(s.headerTimeout, before.headerTimeout) << c.key;
    EXPECT_EQ(s.port, before.port) << c.key;
  }
}

// The largest withdrawal limit the login reply can carry reaches the game
// as it was set.
TEST(Settings, LargestCashLimitReachesTheLoginReply) {
  server::Settings settings;
  ASSERT_EQ(server::ApplySetting(settings, "economy.cash_limit", "2147483647"), std::nullopt);
  EXPECT_EQ(settings.economy.cashLimitCents, 214748364700);
  TestServer s({}, settings.economy);
  GameClient c(s.Url(), "device-big-limit");
  auto login = c.Login();
  ASSERT_TRUE(login);
  EXPECT_EQ(login->cashLimit, 2147483647);
}

namespace {
std::mutex g_logMutex;
std::string g_logText;
void Capture(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_logText += line + "\n";
}
}  // namespace

TEST(Logs, StructuredAndFreeOfPayoutDetails) {
  // Sixty-odd writes in a row: on a disk kept busy by other work a sync can
  // take longer than the client's 5 s, and a fresh connection waiting for
  // its first byte was cut after the test server's 1 s keep-alive time. The
  // store lives in memory and connections are kept as long as the client
  // wants, so only what the log says is tested here.
  TempDir memory(TempDir::MemoryBase());
  TestServer s([&](server::Settings& st) {
    st.database = memory / "server.db";
    st.keepAliveSeconds = 60;
  });
  server::ServerLog::SetSink(Capture);
  GameClient c(s.Url(), "device-log");
  ASSERT_TRUE(c.Login());
  ASSERT_EQ(c.OpenPackets(30), 30);
  CGCashTrigger w("secret-account-77", "13912345678", "Secret Person", 1.0f);
  auto r = c.Call<GCCashTrigger>(w);
  ASSERT_TRUE(r && r->isCash);
  server::WithdrawalAdmin admin(*s.db);
  ASSERT_EQ(admin.Reject(r->uuid), std::nullopt);
  server::ServerLog::SetSink([](const std::string&) {});
  std::lock_guard<std::mutex> lock(g_logMutex);
  EXPECT_NE(g_logText.find("\"route\":\"cash/trigger/v2\""), std::string::npos);
  for (const char* secret : {"secret-account-77", "13912345678", "Secret Person"})
    EXPECT_EQ(g_logText.find(secret), std::string::npos) << secret;
  std::istringstream lines(g_logText);
  for (std::string line; std::getline(lines, line);) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(j.is_object()) << line;
    EXPECT_TRUE(j.contains("ts") && j.contains("level") && j.contains("event")) << line;
  }
}
