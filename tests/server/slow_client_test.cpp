// Clients that hold on to the server: they drip bytes, sit idle, keep
// keep-alive connections open, send header lines without end or open TLS
// connections and never shake hands. Each is cut off at its limit and
// counted; meanwhile an honest player is answered as usual and the memory
// stays bounded.
//
// The attackers come from 127.0.0.2 and 127.0.0.3 (loopback holds all of
// 127/8), the honest player from 127.0.0.1, so the per-address limit is
// exercised too. Every wait is bounded.
#include <fstream>

#include "raw_socket.h"
#include "server_test_support.h"

using namespace servertest;

namespace {

// Resident memory of this process in KiB; the peak is reset first so the
// high-water mark covers the attack only.
long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return -1;
}
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string MetricsOf(const TestServer& s) {
  httplib::Client raw(s.Url());
  if (!s.settings.tlsCert.empty()) raw.enable_server_certificate_verification(false);
  raw.set_default_headers({{"Authorization", "Bearer " + s.settings.operatorToken}});
  auto r = raw.Get("/metrics");
  return r ? r->body : "";
}

long Cuts(const std::string& metrics, const std::string& reason) {
  std::string series = "bv_connections_cut_total{reason=\"" + reason + "\"} ";
  size_t at = metrics.find(series);
  return at == std::string::npos ? -1 : std::stol(metrics.substr(at + series.size()));
}

void TightLimits(server::Settings& st) {
  st.headerTimeout = 1.5;
  st.bodyTimeout = 1.5;
  st.keepAliveSeconds = 2;
  st.tlsHandshakeTimeout = 1.5;
  st.maxHeaderBytes = 8 * 1024;
  st.maxConnectionsPerAddress = 64;
  st.operatorToken = "operator-token-for-slow-clients";
}

// Sends `step` every 100 ms until the server hangs up (true) or `maxMs`
// pass (false).
bool DripUntilCut(RawConn& c, const std::string& step, int maxMs) {
  for (int waited = 0; waited < maxMs; waited += 100) {
    if (!c.Send(step)) return true;
    if (c.ClosedWithin(100)) return true;
  }
  return false;
}

// The honest player's requests while the attack runs: each must be
// answered, and well within the time any attacker is allowed to hold on.
void HonestPlayer(const std::string& url, const std::string& ca, std::atomic<bool>& attacking, int& answered,
                  double& slowestMs, int& failed) {
  GameClient c(url, "honest-player", ca);
  while (attacking) {
    auto t0 = std::chrono::steady_clock::now();
    bool ok = c.Login().has_value();
    CGLookAd look(-1);
    ok = ok && c.Call<GCLookAd>(look).has_value();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (ok) ++answered;
    else ++failed;
    slowestMs = std::max(slowestMs, ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

TEST(SlowClients, AreCutOffWhileAnHonestPlayerIsServed) {
  TestServer s(TightLimits);
  const std::string login = R"({"userID":0,"deviceudid":"attacker"})";
  long rssBefore = StatusKb("VmRSS:");
  ResetPeakRss();

  std::atomic<bool> attacking{true};
  int answered = 0, failed = 0;
  double slowestMs = 0;
  std::thread honest(HonestPlayer, s.Url(), "", std::ref(attacking), std::ref(answered), std::ref(slowestMs),
                     std::ref(failed));

  std::vector<std::thread> attackers;
  std::atomic<int> dripsCut{0}, bodiesCut{0}, endlessCut{0};
  // Header drippers: a request line, then a byte every 100 ms.
  for (int i = 0; i < 8; ++i)
    attackers.emplace_back([&] {
      RawConn c(s.port, "127.0.0.2");
      c.Send("POST /login/v2 HTTP/1.1\r\nHost: t\r\n");
      if (DripUntilCut(c, "X", 5000)) ++dripsCut;
    });
  // Body drippers: complete headers, then the body a byte at a time.
  for (int i = 0; i < 8; ++i)
    attackers.emplace_back([&] {
      RawConn c(s.port, "127.0.0.2");
      c.Send("POST /login/v2 HTTP/1.1\r\nHost: t\r\ndeviceudid: attacker\r\nContent-Length: " +
             std::to_string(login.size() + 200) + "\r\n\r\n");
      if (DripUntilCut(c, " ", 5000)) ++bodiesCut;
    });
  // Header lines without end, as fast as the connection takes them.
  for (int i = 0; i < 4; ++i)
    attackers.emplace_back([&] {
      RawConn c(s.port, "127.0.0.2");
      c.Send("GET /config HTTP/1.1\r\nHost: t\r\n");
      std::string line = "X-Pad: " + std::string(200, 'p') + "\r\n";
      for (int n = 0; n < 50'000; ++n)
        if (!c.Send(line)) break;
      std::string reply = c.ReadUntilQuiet(2000);
      if (StatusOf(reply) == 431 || c.ClosedWithin(2000)) ++endlessCut;
    });
  // Idle connections that never send, and keep-alive holders that sent one
  // request and then sit; the ones over the per-address limit are refused.
  std::vector<std::unique_ptr<RawConn>> idle, held, overLimit;
  for (int i = 0; i < 8; ++i) {
    auto c = std::make_unique<RawConn>(s.port, "127.0.0.3");
    c->Send("GET /config HTTP/1.1\r\nHost: t\r\n\r\n");
    EXPECT_GT(StatusOf(c->ReadResponse(5000)), 0);
    held.push_back(std::move(c));
  }
  for (int i = 0; i < 30; ++i) idle.push_back(std::make_unique<RawConn>(s.port, "127.0.0.3"));
  for (int i = 0; i < 40; ++i) overLimit.push_back(std::make_unique<RawConn>(s.port, "127.0.0.3"));

  for (auto& t : attackers) t.join();
  int idleCut = 0, heldCut = 0, overCut = 0;
  for (auto& c : idle) idleCut += c->ClosedWithin(5000);
  for (auto& c : held) heldCut += c->ClosedWithin(5000);
  for (auto& c : overLimit) overCut += c->ClosedWithin(5000);
  attacking = false;
  honest.join();
  long peakDuring = StatusKb("VmHWM:");

  EXPECT_EQ(dripsCut.load(), 8);
  EXPECT_EQ(bodiesCut.load(), 8);
  EXPECT_EQ(endlessCut.load(), 4);
  EXPECT_EQ(idleCut, 30);
  EXPECT_EQ(heldCut, 8);
  EXPECT_EQ(overCut, 40) << "refused at once, or cut when idle";
  EXPECT_GT(answered, 0);
  EXPECT_EQ(failed, 0);
  // Generous: each attacker holds on for 1.5 s or more; the player must
  // never have waited for one of them.
  EXPECT_LT(slowestMs, 1000.0);

  std::string m = MetricsOf(s);
  EXPECT_EQ(Cuts(m, "header_timeout"), 8);
  EXPECT_EQ(Cuts(m, "body_timeout"), 8);
  EXPECT_EQ(Cuts(m, "header_too_large"), 4);
  // 64 connections per address: the 8 held and 30 idle ones leave room for
  // 26 of the last 40, which are cut when idle; the rest are refused.
  EXPECT_EQ(Cuts(m, "per_address") + Cuts(m, "idle"), 8 + 30 + 40);
  EXPECT_GE(Cuts(m, "per_address"), 14);
  // The memory bound of docs/server.md: the attack adds less than 64 MiB
  // (each connection's buffers are capped by the header and body limits).
  EXPECT_LT(peakDuring - rssBefore, 64 * 1024) << "KiB";
}

TEST(SlowClients, TlsConnectionsWithoutAHandshakeAreCutOff) {
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl command not installed";
  TempDir pkiDir;
  TestPki pki(pkiDir);
  ASSERT_TRUE(pki.ok);
  TestServer s([&](server::Settings& st) {
    TightLimits(st);
    st.tlsCert = pkiDir / "good.pem";
    st.tlsKey = pkiDir / "good.key";
  });
  std::atomic<bool> attacking{true};
  int answered = 0, failed = 0;
  double slowestMs = 0;
  std::thread honest(HonestPlayer, s.Url("localhost"), pkiDir / "ca.pem", std::ref(attacking), std::ref(answered),
                     std::ref(slowestMs), std::ref(failed));
  // Sixteen connections that say nothing, and four that start a handshake
  // record and stop.
  std::vector<std::unique_ptr<RawConn>> silent;
  for (int i = 0; i < 16; ++i) silent.push_back(std::make_unique<RawConn>(s.port, "127.0.0.2"));
  for (int i = 0; i < 4; ++i) {
    silent.push_back(std::make_unique<RawConn>(s.port, "127.0.0.2"));
    silent.back()->Send(std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11));
  }
  int cut = 0;
  for (auto& c : silent) cut += c->ClosedWithin(5000);
  attacking = false;
  honest.join();
  EXPECT_EQ(cut, 20);
  EXPECT_GT(answered, 0);
  EXPECT_EQ(failed, 0);
  EXPECT_LT(slowestMs, 1000.0);
  EXPECT_EQ(Cuts(MetricsOf(s), "tls_handshake_timeout"), 20);
}
