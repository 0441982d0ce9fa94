// The reward economy: what the server answers to each of the nine reward
// requests. Every balance change is one transaction that writes the new
// balance and a ledger row; the numbers are documented in docs/economy.md.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "reward/protocol/cg_messages.h"
#include "reward/protocol/gc_messages.h"
#include "server/db.h"
#include "server/settings.h"

namespace server {

// A request refused before anything changed: answered with this status.
class HttpError : public std::runtime_error {
 public:
  HttpError(int status, const std::string& message) : std::runtime_error(message), status(status) {}
  int status;
};

// Who sent a request, from its headers.
struct Caller {
  std::string device;       // "deviceudid" header
  std::string gamePackage;  // "gamePackage" header
  std::string ref;          // request reference, written to ledger rows
  std::string secret;       // "installsecret" header: the installation's own secret, "" from older clients
};

// The hash kept for an installation's secret, bound to its installation id.
std::string SecretHash(const std::string& device, const std::string& secret);

struct WheelPrize {
  int rewardType = 0;  // 6 diamonds, 7 red packet (cash), otherwise a prop
  double rewardNum = 0;
  std::string rewardDesc;
};

// Reads the shipped "other_configuration" document ({"WheelRewards":[...]}).
std::vector<WheelPrize> ParseWheelPrizes(const std::string& text);
std::vector<WheelPrize> LoadWheelPrizes(const std::string& path);
// Checks prizes against the weights; returns an error text when they cannot
// work together (see docs/economy.md).
std::optional<std::string> CheckWheel(const std::vector<WheelPrize>& prizes, const std::vector<int>& weights);

std::int64_t SystemMs();

class Economy {
 public:
  using Clock = std::function<std::int64_t()>;
  Economy(Database& db, EconomyRules rules, std::vector<WheelPrize> prizes, Clock clock = SystemMs,
          std::uint64_t seed = std::random_device{}());

  // Runs one request. Returns the reply body: JSON, a "TIPS:" text for a
  // refusal the client shows as a toast, or "" for "nothing to show".
  // Throws HttpError (nothing changed) for requests that must be refused.
  std::string Handle(const CGBase& request, const Caller& caller);

  std::string Login(const CGLogin& req, const Caller& caller);
  std::string LookAd(const CGLookAd& req, const Caller& caller);
  std::string OpenPacket(const CGCash& req, const Caller& caller);
  std::string CashTrigger(const CGCashTrigger& req, const Caller& caller);
  std::string CashRecord(const CGCashRecord& req, const Caller& caller);
  std::string GoldList(const CGGoldList& req, const Caller& caller);
  std::string GoldCash(const CGGoldCash& req, const Caller& caller);
  std::string Bubble(const CGBubble& req, const Caller& caller);
  std::string TurnTable(const CGTurnTableTrigger& req, const Caller& caller);

  // Stores a report with its arrival time and device (the header's, else
  // the one the report names); past the retention, old reports are deleted
  // at most once an hour.
  void StoreReport(const std::string& kind, const std::string& device, const std::string& body);
  void SetReportRetentionDays(int days) { reportRetentionDays_ = days; }

  const EconomyRules& rules() const { return rules_; }

 private:
  struct User;
  User Authenticate(DbTransaction& tx, std::int64_t userId, const Caller& caller);
  // The user of a row read by id (the user's columns first), once it is the
  // caller's own.
  User Admit(DbTransaction& tx, const std::vector<DbRow>& rows, const Caller& caller);
  void CheckSecret(DbTransaction& tx, std::int64_t userId, const DbRow& row, size_t hashColumn, const Caller& caller);
  std::int64_t DeviceUser(DbTransaction& tx, const Caller& caller, std::int64_t nowMs);
  std::int64_t Day(std::int64_t nowMs) const;
  void RollDay(DbTransaction& tx, User& u, std::int64_t nowMs);
  std::int64_t Change(DbTransaction& tx, User& u, const char* currency, const char* kind, std::int64_t amount,
                      const std::string& ref, std::int64_t nowMs);
  std::string NewGoldList(DbTransaction& tx, User& u);
  std::int64_t PacketAmount(const User& u);
  std::string NewOrderId();
  std::string CreateWithdrawal(DbTransaction& tx, User& u, const char* currency, std::int64_t amount,
                               const std::string& account, const std::string& phone, const std::string& name,
                               std::int64_t nowMs);
  bool HasPendingWithdrawal(DbTransaction& tx, std::int64_t userId);
  int UniformInt(int lo, int hi);
  double UniformReal(double lo, double hi);

  Database& db_;
  EconomyRules rules_;
  std::vector<WheelPrize> prizes_;
  Clock clock_;
  std::mutex rngMutex_;
  std::mt19937_64 rng_;
  std::atomic<int> reportRetentionDays_{0};
  std::atomic<std::int64_t> lastReportPurge_{0};
};

struct PendingWithdrawal {
  std::string orderId;
  std::int64_t userId = 0;
  std::string currency;
  std::int64_t amount = 0;
  std::int64_t createdAt = 0;
  std::string account, phone, realName;
};

// Operator side: pending withdrawals and their outcome.
class WithdrawalAdmin {
 public:
  explicit WithdrawalAdmin(Database& db, Economy::Clock clock = SystemMs) : db_(db), clock_(std::move(clock)) {}
  std::vector<PendingWithdrawal> ListPending();
  // Both return an error text when the order is unknown or already decided;
  // a decided order is never changed again.
  std::optional<std::string> MarkPaid(const std::string& orderId);
  // Refunds the amount with its own ledger row.
  std::optional<std::string> Reject(const std::string& orderId);

 private:
  Database& db_;
  Economy::Clock clock_;
};

}  // namespace server
