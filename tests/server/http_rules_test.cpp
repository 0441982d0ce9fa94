// What the HTTP side takes and refuses: framing rules, header limits, the
// operator routes, bodies of any content type, report budgets, the install
// secret and the health check's write.
#include "raw_socket.h"
#include "server/report_frame.h"
#include "server_test_support.h"

using namespace servertest;

namespace {

// Sends the operator token from this server's own settings, so a test that reads counters must set
// operatorToken first. A transport failure gives an empty string, which MetricValue then reports
// as -1 for whatever series is asked.
std::string Metrics(const TestServer& s) {
  httplib::Client raw(s.Url());
  raw.set_default_headers({{"Authorization", "Bearer " + s.settings.operatorToken}});
  auto r = raw.Get("/metrics");
  return r ? r->body : "";
}

// The counter's value in a metrics text, or -1 when the line is missing.
long MetricValue(const std::string& text, const std::string& series) {
  // The trailing space makes the name end there: asking for "a_total" does not match "a_total_x
  // 3". Labels are part of the name, so callers pass them in full. stol stops at the end of the
  // number, so the rest of the text does no harm.
  size_t at = text.find(series + " ");
  if (at == std::string::npos) return -1;
  return std::stol(text.substr(at + series.size() + 1));
}

}  // namespace

// Sends hand-written bytes, because an HTTP client library would not produce most of these
// malformed requests, then checks status, connection, stored rows and the counter for each kind of
// refusal.
TEST(HttpRules, FramingAndHeaderLimits) {
  TestServer s([](server::Settings& st) {
    st.maxHeaders = 20;
    st.maxHeaderBytes = 2048;
    st.operatorToken = "operator-token-0123456789";
  });
  const std::string login = R"({"userID":0,"deviceudid":"dev-frame"})";
  const std::string cl = std::to_string(login.size());
  // Each text breaks one limit alone. The 30 short lines exceed the 20 allowed but come to 290
  // bytes, far below 2048; the single X-Pad line is 3009 bytes but, with Host, makes two lines.
  std::string manyHeaders, bigHeader = "X-Pad: " + std::string(3000, 'p') + "\r\n";
  for (int i = 0; i < 30; ++i) manyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
  } cases[] = {
      {"well formed", "POST /login/v2 HTTP/1.1\r\nHost: t\r\ndeviceudid: dev-frame\r\nContent-Length: " + cl +
                          "\r\n\r\n" + login,
       200},
      {"doubled slash from a base address ending in /",
       "POST //login/v2 HTTP/1.1\r\nHost: t\r\ndeviceudid: dev-frame\r\nContent-Length: " + cl + "\r\n\r\n" + login,
       200},
      {"the same Content-Length twice",
       "POST /login/v2 HTTP/1.1\r\nHost: t\r\ndeviceudid: dev-frame\r\nContent-Length: " + cl +
           "\r\nContent-Length: " + cl + "\r\n\r\n" + login,
       400},
      {"two different Content-Lengths",
       "POST /login/v2 HTTP/1.1\r\nHost: t\r\ndeviceudid: dev-frame\r\nContent-Length: " + cl +
           "\r\nContent-Length: 2\r\n\r\n" + login,
       400},
      {"a list in one Content-Length",
       "POST /login/v2 HTTP/1.1\r\nHost: t\r\ndeviceudid: dev-frame\r\nContent-Length: " + cl + ", " + cl +
           "\r\n\r\n" + login,
       400},
      {"Transfer-Encoding with Content-Length",
       "POST /login/v2 HTTP/1.1\r\nHost: t\r\ndeviceudid: dev-frame\r\nContent-Length: " + cl +
           "\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       400},
      {"more header lines than allowed", "GET /config HTTP/1.1\r\nHost: t\r\n" + manyHeaders + "\r\n", 431},
      {"header bytes over the limit", "GET /config HTTP/1.1\r\nHost: t\r\n" + bigHeader + "\r\n", 431},
      {"declared body over the limit, refused before it is sent",
       "POST /report/event HTTP/1.1\r\nHost: t\r\nContent-Length: 100000\r\n\r\n", 413},
      {"not HTTP", "HELLO\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    // A fresh connection for each case, since a refused request is expected to close the one it
    // came on.
    RawConn conn(s.port);
    ASSERT_TRUE(conn.Send(c.request)) << c.what;
    std::string reply = conn.ReadUntilQuiet(2000);
    EXPECT_EQ(StatusOf(reply), c.status) << c.what << ": " << reply.substr(0, 200);
    if (c.status >= 400) EXPECT_TRUE(conn.ClosedWithin(2000)) << c.what << ": a refused framing ends the connection";
  }
  // The two accepted logins name the same device, so they must end up as one user. The report
  // whose body was declared but never sent must leave no row.
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM users"), 1);
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM reports"), 0);
  std::string m = Metrics(s);
  // The five are the repeated, the conflicting and the listed Content-Length, Transfer-Encoding
  // beside Content-Length, and the line that is not HTTP. The other three refusals each have their
  // own reason and count once.
  EXPECT_EQ(MetricValue(m, "bv_connections_cut_total{reason=\"bad_request\"}"), 5);
  EXPECT_EQ(MetricValue(m, "bv_connections_cut_total{reason=\"too_many_headers\"}"), 1);
  EXPECT_EQ(MetricValue(m, "bv_connections_cut_total{reason=\"header_too_large\"}"), 1);
  EXPECT_EQ(MetricValue(m, "bv_connections_cut_total{reason=\"body_too_large\"}"), 1);
}

TEST(HttpRules, OperatorRoutesOnlyOnTheOperatorAddressOrWithTheToken) {
  struct Case {
    const char* what;
    std::string token;  // in the settings
    bool operatorPort;
  } cases[] = {{"no token, no operator address", "", false},
               {"a token", "operator-token-0123456789", false},
               {"an operator address", "", true}};
  for (const Case& c : cases) {
    TestServer s([&](server::Settings& st) {
      st.operatorToken = c.token;
      // Port 0 asks the system for a free port, which keeps tests from colliding; the port really
      // bound is read back from operatorPort() below.
      if (c.operatorPort) st.operatorPort = 0;
    });
    httplib::Client pub(s.Url());
    EXPECT_EQ(pub.Get("/metrics")->status, 403) << c.what;
    // An empty bearer value must not pass as equal to an empty configured token, which is what two
    // of the three cases have.
    EXPECT_EQ(pub.Get("/metrics", {{"Authorization", "Bearer "}})->status, 403) << c.what;
    if (!c.token.empty()) {
      auto r = pub.Get("/metrics", {{"Authorization", "Bearer " + c.token}});
      EXPECT_EQ(r->status, 200) << c.what;
      EXPECT_NE(r->body.find("bv_connections_open"), std::string::npos);
    }
    if (c.operatorPort) {
      ASSERT_GT(s.http->operatorPort(), 0);
      // No Authorization header is sent here: arriving on the operator address is enough by
      // itself, while the public address of the same server still answered 403.
      httplib::Client op("http://127.0.0.1:" + std::to_string(s.http->operatorPort()));
      auto r = op.Get("/metrics");
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 200) << c.what;
    }
  }
}

TEST(HttpRules, BodiesOfAnyContentTypeUpToTheirLimits) {
  TestServer s;
  // libcurl's default for a POST body is a form content type.
  std::string payload = "APPIdentifier:x\nErrorCondition:" + std::string(40 * 1024, 'e') + "\n";
  // The frame is what travels, but the row count below compares against the payload, so it also
  // proves that the body is stored decoded. Three content types give three equal rows.
  std::string frame = server::EncodeErrorFrame(payload);
  httplib::Client raw(s.Url());
  for (const char* type : {"application/x-www-form-urlencoded", "application/octet-stream", "text/plain"}) {
    auto r = raw.Post("/MusicError", frame, type);
    ASSERT_TRUE(r) << type;
    EXPECT_EQ(r->status, 200) << type;
  }
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM reports WHERE kind = 'error' AND body = ?", {payload}), 3);
  // 16 * 1024 + 1 is 16385 bytes, one past 16 KiB. The content type is one accepted above, so the
  // refusal is about size.
  auto big = raw.Post("/report/event", std::string(16 * 1024 + 1, 'x'), "application/x-www-form-urlencoded");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
}

TEST(HttpRules, ReportsFromOneCarrierAddressAreAllKept) {
  // The default budgets, as deployed: a hundred players behind one address
  // posting their events at once.
  TestServer s([](server::Settings& st) {
    // A default-constructed Settings supplies the four budgets, so the test follows the defaults
    // if they change and does not depend on what the test server sets for itself.
    server::Settings defaults;
    st.addressRatePerSecond = defaults.addressRatePerSecond;
    st.addressRateBurst = defaults.addressRateBurst;
    st.ratePerSecond = defaults.ratePerSecond;
    st.rateBurst = defaults.rateBurst;
  });
  std::vector<std::thread> players;
  std::atomic<int> ok{0};
  // Four threads of 25 posts make the 100 expected below, all from the loopback address and so all
  // charged to one address budget.
  for (int t = 0; t < 4; ++t)
    players.emplace_back([&] {
      httplib::Client c(s.Url());
      for (int i = 0; i < 25; ++i) {
        auto r = c.Post("/report/event", "{\"event\":\"levelStart\"}", "text/plain");
        if (r && r->status == 200) ++ok;
      }
    });
  for (auto& p : players) p.join();
  // Both totals matter: the first shows that no post was refused or lost, the second that each one
  // answered with 200 was really stored.
  EXPECT_EQ(ok.load(), 100);
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM reports"), 100);
}

TEST(HttpRules, InstallSecretIsBoundAtFirstLoginAndChecked) {
  TestServer s;
  const std::string mine = "secret-of-this-installation-0001";
  GameClient c(s.Url(), "dev-secret");
  c.secret = mine;
  ASSERT_TRUE(c.Login());
  // Opening a packet puts money and ledger rows in place, so the later checks that nothing changed
  // compare against something other than zero.
  ASSERT_GT(c.OpenPackets(1), 0);
  // The server keeps a hash, never the secret.
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM users WHERE secret_hash = ?", {server::SecretHash("dev-secret", mine)}),
            1);
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM users WHERE secret_hash = ?", {mine}), 0);
  Balances before = BalancesOf(*s.db, c.userId);
  std::int64_t ledger = Count(*s.db, "SELECT COUNT(*) FROM ledger");

  struct Case {
    const char* what;
    std::string secret;
    int status;
  } cases[] = {
      {"another installation's secret", "secret-of-another-installation-02", 403},
      {"no secret at all", "", 403},
      {"a malformed secret", "short", 400},
  };
  // Device and user id are the true ones in each case, so the secret alone decides the answer. A
  // wrong or absent one is 403, a malformed one 400.
  for (const Case& k : cases) {
    GameClient other(s.Url(), "dev-secret");
    other.secret = k.secret;
    other.userId = c.userId;
    CGLogin login;
    EXPECT_EQ(other.Send(login).status, k.status) << k.what;
    CGLookAd look(-1);
    EXPECT_EQ(other.Send(look).status, k.status) << k.what;
    CGCash open;
    EXPECT_EQ(other.Send(open).status, k.status) << k.what;
    // Leaving out the user id must not be a way round the secret check, so the same request has to
    // fail with the same status.
    other.userId = 0;
    EXPECT_EQ(other.Send(open).status, k.status) << k.what << " (user id 0)";
  }
  // Three cases of four requests make twelve refusals; together they may move no cash, write no
  // ledger row and create no second user for the device.
  EXPECT_EQ(BalancesOf(*s.db, c.userId).cash, before.cash);
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM ledger"), ledger);
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM users"), 1);
  // The right secret still works.
  CGLookAd look(-1);
  EXPECT_TRUE(c.Call<GCLookAd>(look));

  // A player from before secrets is bound by the first request that
  // carries one.
  GameClient legacy(s.Url(), "dev-legacy");
  ASSERT_TRUE(legacy.Login());
  legacy.secret = "secret-of-the-legacy-install-003";
  // The login before this one carried no secret; this one binds it. The order matters: had the
  // stranger come first with a secret, that one would have been bound instead.
  ASSERT_TRUE(legacy.Login());
  GameClient stranger(s.Url(), "dev-legacy");
  stranger.secret = "secret-of-someone-else-000000004";
  EXPECT_FALSE(stranger.Login());
  EXPECT_EQ(stranger.lastStatus, 403);
}

TEST(HttpRules, HealthIsAWriteThatCommits) {
  TestServer s;
  httplib::Client raw(s.Url());
  EXPECT_EQ(raw.Get("/healthz")->status, 200);
  // The first health check has left one row. The trigger below fires on UPDATE, so it can make the
  // next check fail only because this row already exists.
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM health"), 1);
  // Reads still answer but writes fail: not healthy.
  s.db->Transact([](server::DbTransaction& tx) {
    tx.Exec("CREATE TRIGGER no_writes BEFORE UPDATE ON health BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  });
  // Healthy() still says yes while writes fail, so the 503 on the next line has to come from the
  // write that the route attempts.
  EXPECT_TRUE(s.db->Healthy());
  EXPECT_EQ(raw.Get("/healthz")->status, 503);
}

TEST(HttpRules, BrowserPagesOfListedOriginsMayCall) {
  // The space after the comma is deliberate: the second origin must match without it. The case
  // ending in :800 shows that an origin is compared whole, not as a prefix of :8000.
  TestServer s([](server::Settings& st) { st.corsOrigins = "http://127.0.0.1:8000, http://192.168.1.5:8000"; });
  TestServer none;
  struct Case {
    const char* what;
    const TestServer* server;
    std::string origin;
    bool allowed;
  } cases[] = {{"a listed origin", &s, "http://127.0.0.1:8000", true},
               {"the second listed origin", &s, "http://192.168.1.5:8000", true},
               {"an origin not listed", &s, "http://evil.example", false},
               {"a listed origin's prefix", &s, "http://127.0.0.1:800", false},
               {"no origins set", &none, "http://127.0.0.1:8000", false}};
  for (const Case& c : cases) {
    httplib::Client raw(c.server->Url());
    // The browser's preflight for a post with the game's headers.
    auto pre = raw.Options("/config", {{"Origin", c.origin},
                                       {"Access-Control-Request-Method", "POST"},
                                       {"Access-Control-Request-Headers", "content-type,deviceudid,gamepackage"}});
    ASSERT_TRUE(pre) << c.what;
    // A refused preflight may have any status but 204; the test does not fix which.
    EXPECT_EQ(pre->status == 204, c.allowed) << c.what << ": " << pre->status;
    // get_header_value gives an empty string for an absent header, so for a refused origin this
    // asserts that no permission is sent.
    EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.what;
    if (c.allowed) {
      const std::string headers = pre->get_header_value("Access-Control-Allow-Headers");
      // find is case-sensitive, so the names must appear spelled as here, although the preflight
      // asked for them in lower case.
      for (const char* h : {"Content-Type", "gamePackage", "deviceudid", "installsecret"})
        EXPECT_NE(headers.find(h), std::string::npos) << c.what << ": " << h;
      EXPECT_NE(pre->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos) << c.what;
    }
    // The answer itself carries the origin only for a listed page.
    auto got = raw.Get("/healthz", {{"Origin", c.origin}});
    ASSERT_TRUE(got) << c.what;
    // A page that is not listed still gets 200: it is the browser that withholds the answer from
    // the page when the header is absent.
    EXPECT_EQ(got->status, 200) << c.what;
    EXPECT_EQ(got->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.what;
  }
}
