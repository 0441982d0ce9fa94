// Load for the concurrency and crash tests: many players doing money
// operations at once, with every acknowledged answer recorded.
#pragma once

#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server_test_support.h"

namespace servertest {

struct Player {
  std::string device;
  std::int64_t id = 0;
  std::string secret;  // the installation's secret, bound at its first login
};

// What the server acknowledged; only answered requests count.
struct Acks {
  std::mutex mutex;
  std::map<std::int64_t, std::int64_t> packetCents;  // user -> sum of acknowledged packets
  std::map<std::int64_t, std::int64_t> bubbleGold;
  std::set<std::string> withdrawals;  // accepted order ids
  std::atomic<int> answered{0}, failed{0};
  std::map<std::string, int> failures;  // status or transport error -> count

  std::string FailureSummary() {
    std::lock_guard<std::mutex> lock(mutex);
    std::string out;
    for (const auto& [what, n] : failures) out += what + " x" + std::to_string(n) + "; ";
    return out;
  }
};

inline Sent PostAs(httplib::Client& http, const Player& p, CGBase& req) {
  req.userID = p.id;
  httplib::Headers headers = {{"gamePackage", "com.brickvolley.test"}, {"deviceudid", p.device}};
  if (!p.secret.empty()) headers.emplace("installsecret", p.secret);
  auto res = http.Post(("/" + req.path()).c_str(), headers, req.BodyText(), "application/json");
  Sent s;
  if (res) {
    s.status = res->status;
    s.body = res->body;
  } else {
    s.error = httplib::to_string(res.error());
  }
  return s;
}

template <class Reply>
std::optional<Reply> Parse(const Sent& s) {
  if (s.status != 200 || s.body.empty() || s.body.find("TIPS") != std::string::npos) return std::nullopt;
  Reply r;
  r.ReadText(s.body);
  return r;
}

inline std::vector<Player> LoginPlayers(const std::string& url, int n) {
  std::vector<Player> players;
  httplib::Client http(url);
  for (int i = 0; i < n; ++i) {
    Player p{"load-device-" + std::to_string(i), 0, "load-secret-" + std::to_string(i) + "-0123456789abcdef"};
    CGLogin login;
    login.deviceudid = p.device;
    auto r = Parse<GCLogin>(PostAs(http, p, login));
    if (!r) throw std::runtime_error("login failed during load setup");
    p.id = r->id;
    players.push_back(p);
  }
  return players;
}

inline std::int64_t Cents(float units) { return std::llround(static_cast<double>(units) * 100.0); }

// Runs `ops` money operations over `threads` client threads; operation i
// belongs to player i % players.size(), so one player's operations run
// concurrently on several threads. `keepGoing` is checked before each one.
inline void RunMoneyLoad(const std::string& url, const std::vector<Player>& players, int ops, int threads, Acks& acks,
                         const std::function<bool()>& keepGoing = [] { return true; }) {
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      httplib::Client http(url);
      // Generous: under a loaded CI machine correctness is the point here,
      // not latency (that is what bench/ measures).
      http.set_connection_timeout(10, 0);
      http.set_read_timeout(30, 0);
      for (int i; (i = next++) < ops && keepGoing();) {
        const Player& p = players[static_cast<size_t>(i) % players.size()];
        int kind = (i / static_cast<int>(players.size())) % 5;
        Sent s;
        if (kind == 0 || kind == 4) {
          CGLookAd look(-1);
          PostAs(http, p, look);
          CGCash open;
          s = PostAs(http, p, open);
          if (auto r = Parse<GCCash>(s)) {
            std::lock_guard<std::mutex> lock(acks.mutex);
            acks.packetCents[p.id] += Cents(r->redMoney);
          }
        } else if (kind == 1) {
          CGCashTrigger w("acct-" + p.device, "13800000000", "Load Tester", 1.0f);
          s = PostAs(http, p, w);
          if (auto r = Parse<GCCashTrigger>(s); r && r->isCash) {
            std::lock_guard<std::mutex> lock(acks.mutex);
            acks.withdrawals.insert(r->uuid);
          }
        } else if (kind == 2) {
          CGBubble b;
          s = PostAs(http, p, b);
          if (auto r = Parse<GCBubble>(s)) {
            std::lock_guard<std::mutex> lock(acks.mutex);
            acks.bubbleGold[p.id] += r->gold;
          }
        } else {
          CGTurnTableTrigger spin;
          s = PostAs(http, p, spin);
        }
        if (s.status == 200) {
          ++acks.answered;
        } else {
          ++acks.failed;
          std::lock_guard<std::mutex> lock(acks.mutex);
          ++acks.failures[s.status > 0 ? std::to_string(s.status) + " " + s.body : s.error];
        }
      }
    });
  }
  for (auto& t : pool) t.join();
}

// Every acknowledged operation is in the ledger. Without a crash the ledger
// holds exactly what was acknowledged; after one it may hold more (committed,
// but the answer was lost with the process).
inline void ExpectAcknowledgedDurable(server::Database& db, Acks& acks, bool exact) {
  std::lock_guard<std::mutex> lock(acks.mutex);
  auto check = [&](const std::map<std::int64_t, std::int64_t>& acked, const char* kind) {
    for (const auto& [user, amount] : acked) {
      std::int64_t stored = Count(db, "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE user_id = ? AND kind = ?",
                                  {user, std::string(kind)});
      if (exact) {
        EXPECT_EQ(stored, amount) << kind << " of user " << user;
      } else {
        EXPECT_GE(stored, amount) << kind << " of user " << user;
      }
    }
  };
  check(acks.packetCents, "red_packet");
  check(acks.bubbleGold, "bubble");
  for (const std::string& order : acks.withdrawals)
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM withdrawals WHERE order_id = ?", {order}), 1) << order;
}

}  // namespace servertest
