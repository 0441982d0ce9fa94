// Bad input is refused with a 4xx and changes nothing.
#include "server/report_frame.h"
#include "server_test_support.h"

using namespace servertest;

namespace {

struct Snapshot {
  std::int64_t users, ledger, withdrawals, cash, gold;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(server::Database& db) {
  return {Count(db, "SELECT COUNT(*) FROM users"), Count(db, "SELECT COUNT(*) FROM ledger"),
          Count(db, "SELECT COUNT(*) FROM withdrawals"), Count(db, "SELECT COALESCE(SUM(cash_cents), 0) FROM users"),
          Count(db, "SELECT COALESCE(SUM(gold), 0) FROM users")};
}

}  // namespace

TEST(BadInput, RefusedWithNothingChanged) {
  TestServer s;
  GameClient c(s.Url(), "device-bad");
  ASSERT_TRUE(c.Login());
  {  // a packet waiting, so a successful open would change the balance
    CGLookAd look(-1);
    ASSERT_TRUE(c.Call<GCLookAd>(look));
  }
  const std::string uid = std::to_string(c.userId);
  struct Case {
    const char* what;
    std::string path;
    std::string body;
    int status;
  } cases[] = {
      {"body over 16 KiB", "/cash/v2", "{\"userID\":" + uid + ",\"pad\":\"" + std::string(16 * 1024, 'x') + "\"}", 413},
      {"malformed JSON", "/cash/v2", "{\"userID\":" + uid + ",", 400},
      {"not an object", "/cash/v2", "[" + uid + "]", 400},
      {"empty body", "/cash/v2", "", 400},
      {"userID as text", "/cash/v2", "{\"userID\":\"" + uid + "\"}", 400},
      {"userID fractional", "/cash/v2", "{\"userID\":" + uid + ".5}", 400},
      {"cashNum as text", "/cash/trigger/v2",
       "{\"userID\":" + uid + ",\"cashNum\":\"1\",\"aliPayAccount\":\"a\",\"phoneNumber\":\"1\",\"realName\":\"n\"}", 400},
      {"account as number", "/cash/trigger/v2",
       "{\"userID\":" + uid + ",\"cashNum\":1,\"aliPayAccount\":5,\"phoneNumber\":\"1\",\"realName\":\"n\"}", 400},
      {"useCount out of int32", "/gold/list", "{\"userID\":" + uid + ",\"useCount\":4294967296}", 400},
      {"cashId as bool", "/gold/cash", "{\"userID\":" + uid + ",\"cashId\":true}", 400},
      {"overlong account", "/cash/trigger/v2",
       "{\"userID\":" + uid + ",\"cashNum\":1,\"aliPayAccount\":\"" + std::string(500, 'a') +
           "\",\"phoneNumber\":\"1\",\"realName\":\"n\"}",
       400},
      {"negative cashNum", "/cash/trigger/v2",
       "{\"userID\":" + uid + ",\"cashNum\":-1,\"aliPayAccount\":\"a\",\"phoneNumber\":\"1\",\"realName\":\"n\"}", 400},
      {"unknown path", "/cash/v3", "{\"userID\":" + uid + "}", 404},
      {"path traversal", "/../cash/v2", "{\"userID\":" + uid + "}", 404},
      {"SQL in a string", "/cash/trigger/v2",
       "{\"userID\":" + uid +
           ",\"cashNum\":1,\"aliPayAccount\":\"'); DROP TABLE users; --\",\"phoneNumber\":\"1\",\"realName\":\"n\"}",
       200},
  };
  Snapshot before = Take(*s.db);
  for (const Case& k : cases) {
    Sent r = c.Post(k.path, k.body);
    EXPECT_EQ(r.status, k.status) << k.what << ": " << r.body;
    EXPECT_TRUE(Take(*s.db) == before) << k.what;
  }
  // Wrong method on a known path.
  httplib::Client raw(s.Url());
  auto get = raw.Get("/cash/v2");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  // The packet is still there to open.
  CGCash open;
  EXPECT_TRUE(c.Call<GCCash>(open));
}

TEST(BadInput, RateLimitPerDevice) {
  TestServer s([](server::Settings& st) {
    st.ratePerSecond = 0.001;
    st.rateBurst = 3;
  });
  GameClient a(s.Url(), "device-rl-a");
  GameClient b(s.Url(), "device-rl-b");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.Post("/nowhere", "{}").status, 404);
  EXPECT_EQ(a.Post("/login/v2", "{}").status, 429);
  CGLogin login;
  EXPECT_EQ(b.Send(login).status, 200) << "another device has its own budget";
  httplib::Client raw(s.Url());
  EXPECT_EQ(raw.Get("/healthz")->status, 200) << "health checks are not limited";
}

TEST(BadInput, RotatingDeviceIdsDoesNotEscapeTheAddressLimit) {
  TestServer s([](server::Settings& st) {
    st.addressRatePerSecond = 0.001;
    st.addressRateBurst = 5;
  });
  int limited = 0;
  for (int i = 0; i < 8; ++i) {
    GameClient c(s.Url(), "rotating-" + std::to_string(i));
    CGLogin login;
    if (c.Send(login).status == 429) ++limited;
  }
  EXPECT_EQ(limited, 3);
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM users"), 5);
}

TEST(Reports, EventsLoginsAndFramedErrorsAreStored) {
  TestServer s;
  GameClient c(s.Url(), "device-rep");
  EXPECT_EQ(c.Post("/report/event", "{\"event\":\"clickBubblePlane\"}").status, 200);
  EXPECT_EQ(c.Post("/report/login", "login-record").status, 200);
  std::string shortPayload = "APPIdentifier:x\nErrorCondition:boom\n";
  EXPECT_EQ(c.Post("/MusicError", server::EncodeErrorFrame(shortPayload)).status, 200);
  std::string longPayload(server::kLongFrameThreshold, 'e');
  EXPECT_EQ(c.Post("/MusicError", server::EncodeErrorFrame(longPayload)).status, 200);
  EXPECT_EQ(c.Post("/MusicError", "no frame here").status, 400);
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM reports"), 4);
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM reports WHERE kind = 'error' AND body = ?", {shortPayload}), 1);
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM reports WHERE kind = 'error' AND body = ?", {longPayload}), 1);
}

TEST(ErrorFrame, BoundaryBetweenShortAndLongFrames) {
  std::string below(server::kLongFrameThreshold - 1, 'a');
  std::string at(server::kLongFrameThreshold, 'a');
  std::string b = server::EncodeErrorFrame(below);
  std::string a = server::EncodeErrorFrame(at);
  EXPECT_EQ(b.size(), below.size() + 4);
  EXPECT_EQ(b.substr(b.size() - 4), std::string(4, '\0'));
  ASSERT_EQ(a.size(), at.size() + 8);
  EXPECT_EQ(a.substr(0, 2), std::string(2, '\0'));
  std::uint32_t total = (std::uint32_t(static_cast<unsigned char>(a[2])) << 24) |
                        (std::uint32_t(static_cast<unsigned char>(a[3])) << 16) |
                        (std::uint32_t(static_cast<unsigned char>(a[4])) << 8) | static_cast<unsigned char>(a[5]);
  EXPECT_EQ(total, a.size());
  EXPECT_EQ(server::DecodeErrorFrame(b), below);
  EXPECT_EQ(server::DecodeErrorFrame(a), at);
  std::string corrupt = a;
  corrupt[5] ^= 1;
  EXPECT_EQ(server::DecodeErrorFrame(corrupt), std::nullopt);
  EXPECT_EQ(server::DecodeErrorFrame(std::string("abc")), std::nullopt);
  EXPECT_EQ(server::DecodeErrorFrame(std::string("abc\0\0\0", 6)), std::nullopt);
}

TEST(ErrorFrame, CleanTextKeepsUtf8AndReplacesTheRest) {
  EXPECT_EQ(server::CleanText("错误 ok"), "错误 ok");
  EXPECT_EQ(server::CleanText(std::string("a\0b", 3)), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(server::CleanText("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(server::CleanText("\xE4\xB8"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(ConfigDocument, ServedByVersionWithASafeFallback) {
  TestServer s([](server::Settings& st) {
    fs::create_directories(st.database + ".cfg");
    st.configDir = st.database + ".cfg";
    st.configFile = st.configDir + "/GameConfig.json";
  });
  std::ofstream(s.settings.configFile) << R"({"configs":[{"userLabel":"default"}]})";
  std::ofstream(s.settings.configDir + "/1.2.0.json") << R"({"configs":[{"userLabel":"v120"}]})";
  std::ofstream(s.dir / "secret.json") << "secret";
  httplib::Client raw(s.Url());
  auto v120 = raw.Get("/config?version=1.2.0&t=1700000000000");
  ASSERT_TRUE(v120);
  EXPECT_EQ(v120->status, 200);
  EXPECT_NE(v120->body.find("v120"), std::string::npos);
  EXPECT_EQ(v120->get_header_value("Cache-Control"), "no-store");
  auto other = raw.Get("/config?version=9.9&t=1");
  ASSERT_TRUE(other);
  EXPECT_NE(other->body.find("default"), std::string::npos);
  auto traversal = raw.Get("/config?version=../secret&t=1");
  ASSERT_TRUE(traversal);
  EXPECT_EQ(traversal->body.find("secret"), std::string::npos);
}

TEST(Operations, HealthAndMetrics) {
  TestServer s([](server::Settings& st) { st.operatorToken = "op-token-for-the-test"; });
  GameClient c(s.Url(), "device-m");
  ASSERT_TRUE(c.Login());
  c.Post("/nowhere", "{}");
  httplib::Client raw(s.Url());
  auto health = raw.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  // Metrics only with the operator token.
  EXPECT_EQ(raw.Get("/metrics")->status, 403);
  EXPECT_EQ(raw.Get("/metrics", {{"Authorization", "Bearer wrong-token-for-the-test"}})->status, 403);
  raw.set_default_headers({{"Authorization", "Bearer op-token-for-the-test"}});
  // Requests are counted once their reply has gone out, so the counter of
  // the last one may trail its reply by a moment.
  auto metrics = raw.Get("/metrics");
  for (int i = 0; i < 200 && metrics &&
                  metrics->body.find("bv_requests_total{route=\"other\",status=\"404\"} 1") == std::string::npos;
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    metrics = raw.Get("/metrics");
  }
  ASSERT_TRUE(metrics);
  EXPECT_NE(metrics->body.find("bv_requests_total{route=\"login/v2\",status=\"200\"} 1"), std::string::npos);
  EXPECT_NE(metrics->body.find("bv_requests_total{route=\"other\",status=\"404\"} 1"), std::string::npos);
  EXPECT_NE(metrics->body.find("bv_request_duration_seconds_count{route=\"login/v2\"} 1"), std::string::npos);
  EXPECT_NE(metrics->body.find("bv_database_up 1"), std::string::npos);
}
