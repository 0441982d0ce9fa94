// The report store: device and time of each report, the admin listing and
// the retention.
#include "server/reports.h"

#include <gtest/gtest.h>

#include "server/report_frame.h"
#include "tests/server/server_test_support.h"

namespace {

// Checks the extraction on its own first, then the same bodies through the HTTP endpoints. A body
// that names no device, or is not valid JSON, gives an empty device rather than an error.
TEST(ReportsTest, TheDeviceComesFromTheHeaderElseFromTheReportItself) {
  struct Case {
    const char* kind;
    std::string body;
    const char* expected;
  } cases[] = {
      {"event", R"({"eventName":"mlp_game_start","deviceUDID":"dev-1","extendParams":{}})", "dev-1"},
      {"login", R"({"device":"android","deviceUDID":"dev-2"})", "dev-2"},
      {"event", R"({"eventName":"x"})", ""},
      {"event", "not json", ""},
      {"error", "APPIdentifier:com.x\nAppVersion:1.0\nUDID:dev-3\nIDFA:\nIMEI:\nTime:t\n", "dev-3"},
      {"error", "UDID:dev-4\nTime:t", "dev-4"},
      {"error", "ErrorCondition:no device block", ""},
  };
  for (auto& c : cases) EXPECT_EQ(server::ReportDevice(c.kind, c.body), c.expected) << c.body;

  servertest::TestServer s;
  // An empty device makes GameClient leave out the deviceudid header, so the server has only the
  // body to go by.
  servertest::GameClient headerless(s.Url(), "");
  servertest::GameClient withHeader(s.Url(), "header-dev");
  ASSERT_EQ(headerless.Post("/report/event", cases[0].body).status, 200);
  // This body names dev-2, yet header-dev is expected below: the header wins when both are
  // present.
  ASSERT_EQ(withHeader.Post("/report/login", cases[1].body).status, 200);
  ASSERT_EQ(headerless.Post("/MusicError", server::EncodeErrorFrame(cases[4].body)).status, 200);
  auto stored = server::ReportAdmin(*s.db).List({});
  ASSERT_EQ(stored.size(), 3u);
  // The newest report comes first. The test clock stands still during the three posts, so their
  // order cannot come from the received time alone.
  EXPECT_EQ(stored[0].kind, "error");
  EXPECT_EQ(stored[0].device, "dev-3");
  // The report was sent as an encoded frame but must be stored as the plain text.
  EXPECT_EQ(stored[0].body, cases[4].body);
  EXPECT_EQ(stored[1].device, "header-dev");
  EXPECT_EQ(stored[2].device, "dev-1");
  EXPECT_EQ(stored[2].receivedAt, s.now.load());
}

TEST(ReportsTest, TheAdminListingFiltersByKindDeviceAndTime) {
  servertest::TestServer s;
  servertest::GameClient c(s.Url(), "");
  auto post = [&](const std::string& device, const std::string& name) {
    ASSERT_EQ(c.Post("/report/event", R"({"eventName":")" + name + R"(","deviceUDID":")" + device + R"("})").status,
              200);
  };
  post("a", "first");
  s.now += 1000;
  post("b", "second");
  s.now += 1000;
  post("a", "third");
  ASSERT_EQ(c.Post("/report/login", R"({"deviceUDID":"a"})").status, 200);
  // An empty kind or device and a start time of 0 filter nothing; the last number caps the rows,
  // keeping the newest. With the first post at time T, the login and "third" are at T+2000, so a
  // start of now - 500 = T+1500 keeps just those two.
  struct Case {
    server::ReportQuery q;
    std::vector<std::string> kindsAndDevices;
  } cases[] = {
      {{}, {"login/a", "event/a", "event/b", "event/a"}},
      {{"event", "", 0, 100}, {"event/a", "event/b", "event/a"}},
      {{"event", "a", 0, 100}, {"event/a", "event/a"}},
      {{"", "", s.now.load() - 500, 100}, {"login/a", "event/a"}},
      {{"", "", 0, 2}, {"login/a", "event/a"}},
  };
  for (auto& k : cases) {
    std::vector<std::string> got;
    for (auto& r : server::ReportAdmin(*s.db).List(k.q)) got.push_back(r.kind + "/" + r.device);
    EXPECT_EQ(got, k.kindsAndDevices) << k.q.kind << " " << k.q.device << " " << k.q.sinceMs;
  }
}

TEST(ReportsTest, ReportsPastTheRetentionAreDeleted) {
  servertest::TestServer s([](server::Settings& st) { st.reportRetentionDays = 2; });
  // TestServer does not hand this setting to the economy, so the test has to.
  s.economy->SetReportRetentionDays(s.settings.reportRetentionDays);
  const std::int64_t day = 24LL * 3600 * 1000;
  // Through the server (so it is surely listening when the test ends): the
  // first report purges nothing yet and starts the hourly clock.
  servertest::GameClient c(s.Url(), "old");
  ASSERT_EQ(c.Post("/report/event", "{}").status, 200);
  // Three days exceed both the two-day retention and the hourly purge interval, so the next stored
  // report triggers the deletion. The cutoff then lies one day after the first report.
  s.now += 3 * day;
  s.economy->StoreReport("event", "new", "{}");  // the old one is three days old now
  std::vector<std::string> devices;
  for (auto& r : server::ReportAdmin(*s.db).List({})) devices.push_back(r.device);
  EXPECT_EQ(devices, (std::vector<std::string>{"new"}));

  EXPECT_EQ(server::RetentionCutoff(0, s.now.load()), std::nullopt) << "0 keeps everything";
  // Ten days minus a retention of two gives day 8 as the cutoff.
  EXPECT_EQ(server::RetentionCutoff(2, 10 * day), 8 * day);
  server::Settings st;
  EXPECT_EQ(st.reportRetentionDays, 90);
  // ApplySetting returns something empty on success and an error otherwise, so EXPECT_FALSE means
  // the value was accepted, while "soon" is refused as not a number.
  EXPECT_FALSE(server::ApplySetting(st, "report_retention_days", "30"));
  EXPECT_EQ(st.reportRetentionDays, 30);
  EXPECT_TRUE(server::ApplySetting(st, "report_retention_days", "soon"));
}

}  // namespace
