// Shared pieces of the server tests: a temporary directory, an in-process
// server on a loopback port, a client that talks like the game (same body,
// same two headers, the "TIPS" rule), and the ledger invariants.
#pragma once

#include <httplib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "reward/protocol/cg_messages.h"
#include "reward/protocol/gc_messages.h"
#include "server/db.h"
#include "server/economy.h"
#include "server/http_server.h"
#include "server/log.h"
#include "server/settings.h"

namespace servertest {

namespace fs = std::filesystem;

class TempDir {
 public:
  // In the system's temporary directory, or under `base`.
  explicit TempDir(const fs::path& base = fs::temp_directory_path()) {
    std::string tmpl = (base / "bvserver-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // In memory where the machine has a memory file system: a sync there
  // costs nothing, so a test that is not about durability does not wait on
  // a disk that other work keeps busy.
  static fs::path MemoryBase() {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                              : fs::temp_directory_path();
  }
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

inline std::vector<server::WheelPrize> ShippedPrizes() {
  return server::LoadWheelPrizes(std::string(BV_SERVER_ASSETS_DIR) + "/other_configuration.json");
}

// Rules that let a test reach every path quickly: no offer intervals, a
// withdrawal limit of 1.00 and packets of half the way to it.
inline server::EconomyRules FastRules() {
  server::EconomyRules r;
  r.cashLimitCents = 100;
  r.withdrawTiersCents = {100, 200};
  r.firstOfferIntervalMs = 0;
  r.offerIntervalMs = 0;
  r.packetDailyCap = 1'000'000;
  r.packetShare = 0.5;
  r.goldWithdrawAmount = 1000;
  return r;
}

inline void QuietLogs() {
  server::ServerLog::SetSink([](const std::string&) {});
}

// A real server on 127.0.0.1 with a port of its own, in this process.
class TestServer {
 public:
  explicit TestServer(std::function<void(server::Settings&)> customize = {},
                      std::optional<server::EconomyRules> rules = std::nullopt) {
    QuietLogs();
    settings.host = "127.0.0.1";
    settings.port = 0;
    settings.database = dir / "server.db";
    settings.ratePerSecond = 0;  // switched off unless a test wants it
    settings.addressRatePerSecond = 0;
    settings.keepAliveSeconds = 1;  // the stop at the end waits for idle connections
    settings.economy = rules.value_or(FastRules());
    if (customize) customize(settings);
    db = server::OpenDatabase(settings.database, settings.dbPoolSize);
    db->Migrate();
    economy = std::make_unique<server::Economy>(*db, settings.economy, ShippedPrizes(), [this] { return now.load(); },
                                                42);
    http = std::make_unique<server::RewardServer>(settings, *db, *economy);
    port = http->Bind();
    if (port <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread = std::thread([this] { http->Run(); });
  }
  ~TestServer() {
    http->Stop();
    thread.join();
  }
  std::string Url(const std::string& host = "127.0.0.1") const {
    return std::string(settings.tlsCert.empty() ? "http://" : "https://") + host + ":" + std::to_string(port);
  }

  TempDir dir;
  server::Settings settings;
  std::atomic<std::int64_t> now{1'800'000'000'000};
  std::unique_ptr<server::Database> db;
  std::unique_ptr<server::Economy> economy;
  std::unique_ptr<server::RewardServer> http;
  int port = 0;
  std::thread thread;
};

struct Sent {
  int status = -1;  // -1: transport failure
  std::string body;
  std::string error;
};

// Talks to the server the way the game's sender does: POST of the body
// JSON with the "gamePackage" and "deviceudid" headers and a 5 s timeout.
class GameClient {
 public:
  GameClient(const std::string& url, std::string device, const std::string& caFile = {})
      : http_(url), device_(std::move(device)) {
    http_.set_connection_timeout(5, 0);
    http_.set_read_timeout(5, 0);
    http_.set_write_timeout(5, 0);
    if (!caFile.empty()) {
      http_.set_ca_cert_path(caFile.c_str());
      http_.enable_server_certificate_verification(true);
    }
  }

  Sent Send(CGBase& request) {
    request.userID = userId;
    return Post("/" + request.path(), request.BodyText());
  }
  Sent Post(const std::string& path, const std::string& body, const std::string& device = "\x01") {
    httplib::Headers headers = {{"gamePackage", "com.brickvolley.test"}};
    const std::string& d = device == "\x01" ? device_ : device;
    if (!d.empty()) headers.emplace("deviceudid", d);
    if (!secret.empty()) headers.emplace("installsecret", secret);
    auto res = http_.Post(path.c_str(), headers, body, "application/json");
    Sent out;
    if (!res) {
      out.error = httplib::to_string(res.error());
      return out;
    }
    out.status = res->status;
    out.body = res->body;
    return out;
  }

  // The reply parsed as the game's dispatch step would: nothing for a
  // failed request, an empty body or a "TIPS" toast (kept in lastTips).
  template <class Reply>
  std::optional<Reply> Call(CGBase& request) {
    Sent s = Send(request);
    lastStatus = s.status;
    lastTips.clear();
    if (s.status < 200 || s.status >= 400 || s.body.empty()) return std::nullopt;
    if (s.body.find("TIPS") != std::string::npos) {
      lastTips = s.body.substr(5);
      return std::nullopt;
    }
    Reply reply;
    reply.ReadText(s.body);
    return reply;
  }

  std::optional<GCLogin> Login() {
    CGLogin login;
    login.deviceudid = device_;
    login.appversion = "1.0.0";
    auto reply = Call<GCLogin>(login);
    if (reply) userId = reply->id;
    return reply;
  }

  // Asks for and opens `n` packets; returns how many were paid.
  int OpenPackets(int n) {
    int paid = 0;
    for (int i = 0; i < n; ++i) {
      CGLookAd look(-1);
      auto offer = Call<GCLookAd>(look);
      if (!offer || !offer->hasRedPacket) continue;
      CGCash open;
      if (Call<GCCash>(open)) ++paid;
    }
    return paid;
  }

  std::int64_t userId = 0;
  std::string secret;  // sent as "installsecret" when set
  int lastStatus = 0;
  std::string lastTips;
  const std::string& device() const { return device_; }

 private:
  httplib::Client http_;
  std::string device_;
};

struct Balances {
  std::int64_t cash = 0, gold = 0;
};

inline Balances BalancesOf(server::Database& db, std::int64_t user) {
  Balances b;
  db.Transact([&](server::DbTransaction& tx) {
    auto rows = tx.Query("SELECT cash_cents, gold FROM users WHERE id = ?", {user});
    if (!rows.empty()) b = {rows[0].Int(0), rows[0].Int(1)};
  });
  return b;
}

inline std::int64_t Count(server::Database& db, const std::string& sql, const std::vector<server::DbValue>& p = {}) {
  std::int64_t n = 0;
  db.Transact([&](server::DbTransaction& tx) { n = tx.Query(sql, p).at(0).Int(0); });
  return n;
}

// Every balance equals the sum of its ledger rows and the balance after the
// last row; every withdrawal took its amount once; a refund exists exactly
// for the rejected ones.
inline void ExpectLedgerConsistent(server::Database& db) {
  db.Transact([&](server::DbTransaction& tx) {
    auto users = tx.Query(
        "SELECT u.id, u.cash_cents, u.gold, "
        "(SELECT COALESCE(SUM(amount), 0) FROM ledger l WHERE l.user_id = u.id AND l.currency = 'cash'), "
        "(SELECT COALESCE(SUM(amount), 0) FROM ledger l WHERE l.user_id = u.id AND l.currency = 'gold'), "
        "(SELECT balance_after FROM ledger l WHERE l.user_id = u.id AND l.currency = 'cash' ORDER BY id DESC LIMIT 1), "
        "(SELECT balance_after FROM ledger l WHERE l.user_id = u.id AND l.currency = 'gold' ORDER BY id DESC LIMIT 1) "
        "FROM users u");
    for (const auto& r : users) {
      EXPECT_EQ(r.Int(1), r.Int(3)) << "cash of user " << r.Int(0);
      EXPECT_EQ(r.Int(2), r.Int(4)) << "gold of user " << r.Int(0);
      if (!r.IsNull(5)) {
        EXPECT_EQ(r.Int(1), r.Int(5)) << "last cash row of user " << r.Int(0);
      }
      if (!r.IsNull(6)) {
        EXPECT_EQ(r.Int(2), r.Int(6)) << "last gold row of user " << r.Int(0);
      }
      EXPECT_GE(r.Int(1), 0);
      EXPECT_GE(r.Int(2), 0);
    }
    auto withdrawals = tx.Query(
        "SELECT w.order_id, w.status, w.amount, "
        "(SELECT COUNT(*) FROM ledger l WHERE l.request_ref = w.order_id AND l.kind = 'withdrawal'), "
        "(SELECT COALESCE(SUM(amount), 0) FROM ledger l WHERE l.request_ref = w.order_id AND l.kind = 'withdrawal'), "
        "(SELECT COUNT(*) FROM ledger l WHERE l.request_ref = w.order_id AND l.kind = 'withdrawal_refund') "
        "FROM withdrawals w");
    for (const auto& r : withdrawals) {
      EXPECT_EQ(r.Int(3), 1) << r.Text(0);
      EXPECT_EQ(r.Int(4), -r.Int(2)) << r.Text(0);
      EXPECT_EQ(r.Int(5), r.Text(1) == "rejected" ? 1 : 0) << r.Text(0);
    }
    auto pendingPerUser =
        tx.Query("SELECT COUNT(*) FROM (SELECT user_id FROM withdrawals WHERE status = 'pending' GROUP BY user_id "
                 "HAVING COUNT(*) > 1) t");
    EXPECT_EQ(pendingPerUser.at(0).Int(0), 0);
  });
}

inline bool RunQuiet(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// A CA and two server certificates signed by it: one for localhost and
// 127.0.0.1, one for a name the client does not ask for.
struct TestPki {
  explicit TestPki(const TempDir& dir) : d(dir) {
    ok = RunQuiet("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=bv-test-ca -keyout " + (d / "ca.key") +
             " -out " + (d / "ca.pem")) &&
         Issue("good", "subjectAltName=DNS:localhost,IP:127.0.0.1") &&
         Issue("wrong", "subjectAltName=DNS:wrong.invalid");
  }
  bool Issue(const std::string& name, const std::string& san) {
    std::ofstream(d / (name + ".ext")) << san << "\n";
    return RunQuiet("openssl req -newkey rsa:2048 -nodes -subj /CN=" + name + " -keyout " + (d / (name + ".key")) +
               " -out " + (d / (name + ".csr"))) &&
           RunQuiet("openssl x509 -req -days 2 -in " + (d / (name + ".csr")) + " -CA " + (d / "ca.pem") + " -CAkey " +
               (d / "ca.key") + " -CAcreateserial -extfile " + (d / (name + ".ext")) + " -out " +
               (d / (name + ".pem")));
  }
  const TempDir& d;
  bool ok = false;
};


}  // namespace servertest
