/*
 * Answers the game's requests: Handle picks a handler by path, and the handler returns the reply
 * text. A handler does its database work in one Transact: load and check the user's row, reset
 * stale daily counters where it uses them, move balances, build the reply. A throw anywhere in
 * that body rolls the whole request back. User is the in-memory copy of the row, and Change keeps
 * it, the row and the ledger in step. Withdrawals are debited when requested; WithdrawalAdmin
 * later marks them paid or refunds them.
 */
#include "server/economy.h"

#include <charconv>
#include "server/reply_text.h"
#include "server/reports.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <fstream>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sstream>

namespace server {
namespace {

// These limits count bytes, not characters. CheckLength refuses longer client text, while Clip
// shortens the device of a stored report.
constexpr std::size_t kMaxAccount = 128;
constexpr std::size_t kMaxName = 64;
constexpr std::size_t kMaxPhone = 32;
constexpr std::size_t kMaxShortText = 128;

// Saturates instead of wrapping: a balance of 3,000,000,000 is sent as 2,147,483,647, not as a
// negative number.
std::int32_t WireInt(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}
// Money is kept and added as whole cents; floating point appears just at the edge, when a reply is
// filled (1234 becomes 12.34).
float CentsToFloat(std::int64_t cents) { return static_cast<float>(static_cast<double>(cents) / 100.0); }
double CentsToDouble(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

std::string Clip(const std::string& s, std::size_t n) { return s.size() <= n ? s : s.substr(0, n); }

// Replies are scanned by the client for "TIPS" before they are parsed; a JSON
// reply must never contain it or the client would show it as a toast.
template <class Message>
std::string JsonReply(Written<Message>& reply) {
  // The handlers call this inside their Transact body, so the throw also takes back the changes
  // the reply would have described.
  std::string text = reply.Text();
  if (text.find("TIPS") != std::string::npos) throw std::logic_error("reply would be read as a toast");
  return text;
}

std::string Tips(const std::string& text) { return "TIPS:" + text; }

// Reads a JSON array of integers and does not throw on malformed text: text that is no array gives
// an empty list, which callers treat as having no entries.
std::vector<std::int32_t> ParseIntList(const std::string& text) {
  std::vector<std::int32_t> out;
  // The form IntListText writes ("[20,35]") is read here on every login
  // without the JSON parser; anything else goes through it.
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    bool plain = true;
    const char* p = text.data() + 1;
    // Points at the closing bracket, so "[]" skips the loop and returns an empty list at once.
    const char* end = text.data() + text.size() - 1;
    while (plain && p < end) {
      std::int32_t v = 0;
      auto [next, ec] = std::from_chars(p, end, v);
      // from_chars accepts "007" and "-05", which JSON does not allow. Such text is sent on to the
      // JSON parser, so both routes agree on what is valid; plain "0" passes here.
      bool leadingZero = (p[0] == '0' && next - p > 1) || (p[0] == '-' && next - p > 2 && p[1] == '0');
      // The last test catches a trailing comma: in "[20,]" the comma sits at end - 1, and stepping
      // over it would end the loop with the text accepted. A space, as in "[20, 35]", makes
      // from_chars fail and leaves the list to the JSON parser.
      if (ec != std::errc() || leadingZero || (next < end && *next != ',') || (next == end - 1 && *next == ','))
        plain = false;
      else out.push_back(v);
      // Steps over the comma. After the last number this lands one past the bracket, which ends
      // the loop.
      p = next + 1;
    }
    if (plain) return out;
    // Numbers read before the odd one turned up must go, or the JSON pass below would add them a
    // second time.
    out.clear();
  }
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_array()) return out;
  // Elements that are not integers are skipped, not refused: [1,"a",2.5,3] gives 1 and 3.
  for (auto& e : j)
    if (e.is_number_integer()) out.push_back(e.get<std::int32_t>());
  return out;
}

// Writes no spaces, which keeps the text in the form ParseIntList reads without the JSON parser.
// An empty list becomes "[]".
std::string IntListText(const std::vector<std::int32_t>& list) {
  std::string s = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) s += ",";
    s += std::to_string(list[i]);
  }
  return s + "]";
}

// A value of exactly max bytes passes. `what` is the field name shown in the 400 answer.
void CheckLength(const std::string& value, std::size_t max, const char* what) {
  if (value.size() > max) throw HttpError(400, std::string(what) + " is too long");
}

}  // namespace

// Returns the SHA-256 as 64 lowercase hex digits. The newline between the parts keeps device "ab"
// with secret "c" apart from device "a" with secret "bc". Changing this text or the digit case
// would make every stored secret_hash stop matching.
std::string SecretHash(const std::string& device, const std::string& secret) {
  // The installation id is part of the hashed text, so a hash copied to
  // another installation's row matches nothing there.
  std::string text = device + '\n' + secret;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &n, EVP_sha256(), nullptr) != 1) throw std::runtime_error("sha256");
  static const char* hex = "0123456789abcdef";
  std::string out;
  // High half of the byte first: 0x3f is written as "3f".
  for (unsigned int i = 0; i < n; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// Wall-clock milliseconds since the Unix epoch. The value can step backwards when the system time
// is set.
std::int64_t SystemMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Strict, unlike ParseIntList: malformed JSON, a wrong type or an entry that is no object throws.
// A key that is absent leaves the WheelPrize default in place.
std::vector<WheelPrize> ParseWheelPrizes(const std::string& text) {
  auto doc = nlohmann::json::parse(text);
  if (!doc.is_object() || !doc.contains("WheelRewards") || !doc["WheelRewards"].is_array())
    throw std::runtime_error("wheel prizes: expected an object with a WheelRewards array");
  std::vector<WheelPrize> out;
  for (const auto& e : doc["WheelRewards"]) {
    WheelPrize p;
    if (!e.is_object()) throw std::runtime_error("wheel prizes: every entry must be an object");
    if (e.contains("rewardType")) p.rewardType = e.at("rewardType").get<int>();
    if (e.contains("rewardNum")) p.rewardNum = e.at("rewardNum").get<double>();
    if (e.contains("rewardDesc")) p.rewardDesc = e.at("rewardDesc").get<std::string>();
    out.push_back(p);
  }
  return out;
}

// The path is named just when the file cannot be opened; errors in its content come from
// ParseWheelPrizes without it.
std::vector<WheelPrize> LoadWheelPrizes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read wheel prizes " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseWheelPrizes(ss.str());
}

// Returns the first problem found, or nullopt when the wheel can be used. The two size checks come
// first because the code below indexes eight entries of both lists. Prizes after the eighth are
// accepted but have no weight, so they are not drawn.
std::optional<std::string> CheckWheel(const std::vector<WheelPrize>& prizes, const std::vector<int>& weights) {
  if (prizes.size() < 8) return "the wheel needs at least eight prizes";
  if (weights.size() != 8) return "economy.wheel_weights needs eight weights, one per slot";
  // The client never stops on the first or third slot (it shows the eighth
  // instead), so a win there would credit a prize the player never saw.
  if (weights[0] != 0 || weights[2] != 0) return "wheel slots 1 and 3 must have weight 0";
  // TurnTable draws from 0 to total - 1. With a total of 0 no slot would match, and its loop would
  // run past the eighth one.
  long total = 0;
  for (int w : weights) {
    if (w < 0) return "wheel weights must not be negative";
    total += w;
  }
  if (total <= 0) return "wheel weights add up to 0";
  // rewardType 7 is the one TurnTable pays out in cash. The bound keeps a single win at or below
  // 1,000,000 cents.
  for (size_t i = 0; i < 8; ++i)
    if (prizes[i].rewardType == 7 && (prizes[i].rewardNum < 0 || prizes[i].rewardNum > 10000))
      return "wheel cash prize out of range";
  return std::nullopt;
}

// One row of users as read in the current transaction. It must not outlive that transaction, since
// the balances here are what the next update is computed from. cash is in cents.
struct Economy::User {
  std::int64_t id = 0;
  std::string device;
  std::int64_t cash = 0, gold = 0;
  std::int64_t packetsOpened = 0;
  // An offered packet that has not been opened yet. RollDay leaves it alone, so it survives the
  // change of day.
  bool packetWaiting = false;
  // Time in milliseconds before which LookAd makes no new offer.
  std::int64_t nextOfferAt = 0;
  // The day the four counters below belong to. They are stale until RollDay has compared it with
  // today.
  std::int64_t quotaDay = 0;
  std::int64_t packetsToday = 0, bubblesToday = 0, spinsToday = 0, goldEntriesToday = 0;
  std::string goldList;
};

namespace {
// Admit reads these columns by position, so their order is fixed: id is 0, gold_list is 12,
// secret_hash is 13. Adding or moving one means changing Admit, kSecretColumn and the indexes 14
// to 17 in Login as well.
const char* kUserColumns =
    "id, device_udid, cash_cents, gold, packets_opened, packet_waiting, next_offer_at, quota_day, packets_today, "
    "bubbles_today, spins_today, gold_entries_today, gold_list, secret_hash";
constexpr size_t kSecretColumn = 13;
// After the user's columns, what a repeated login compares (from column 14).
const char* kSeenColumns = ", last_login_at, app_version, game_package, channel_id";

const std::string& UserById() {
  static const std::string sql = std::string("SELECT ") + kUserColumns + " FROM users WHERE id = ?";
  return sql;
}
// Starts with the same columns as UserById, so Admit can read a row from either query; the extra
// ones follow at the end.
const std::string& LoginUserById() {
  static const std::string sql = std::string("SELECT ") + kUserColumns + kSeenColumns + " FROM users WHERE id = ?";
  return sql;
}
// A user row by id, locked where the backend locks rows.
std::vector<DbRow> QueryUser(DbTransaction& tx, const std::string& sql, std::int64_t id) {
  // An empty string means there is no row lock to ask for, and the prepared text is then passed on
  // without building a new string.
  const char* lock = tx.LockRows();
  if (*lock) return tx.Query(sql + lock, {id});
  return tx.Query(sql, {id});
}
}

// The check reads the members, because the parameters have already been moved from. A wheel that
// fails it stops construction, so TurnTable can rely on eight weights with a positive sum.
Economy::Economy(Database& db, EconomyRules rules, std::vector<WheelPrize> prizes, Clock clock, std::uint64_t seed)
    : db_(db), rules_(std::move(rules)), prizes_(std::move(prizes)), clock_(std::move(clock)), rng_(seed) {
  if (auto err = CheckWheel(prizes_, rules_.wheelWeights)) throw std::invalid_argument(*err);
}

// Both ends can be drawn. A range given backwards collapses to lo, so (5, 3) returns 5, where the
// distribution itself would have undefined behaviour. The lock is needed because rng_ changes on
// every draw and is shared between requests.
int Economy::UniformInt(int lo, int hi) {
  std::lock_guard<std::mutex> lock(rngMutex_);
  return std::uniform_int_distribution<int>(lo, std::max(lo, hi))(rng_);
}

double Economy::UniformReal(double lo, double hi) {
  std::lock_guard<std::mutex> lock(rngMutex_);
  return std::uniform_real_distribution<double>(lo, hi)(rng_);
}

std::string Economy::NewOrderId() {
  std::uint64_t a, b;
  {
    // Both halves are drawn under one lock, which is released before the slower formatting.
    std::lock_guard<std::mutex> lock(rngMutex_);
    a = rng_();
    b = rng_();
  }
  // RFC 4122 version 4 layout.
  a = (a & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;
  // Sets the two top bits to 10, so the fourth group of the id starts with 8, 9, a or b.
  b = (b & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;
  // The id takes 36 characters and a terminator, 37 bytes in all.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
  return buf;
}

// Numbers days since the epoch, with the day boundary moved by dayOffsetMs. With an offset of
// 28,800,000 (eight hours), 16:00 UTC gives 57,600,000 + 28,800,000 = 86,400,000, the first moment
// of day 1.
std::int64_t Economy::Day(std::int64_t nowMs) const { return (nowMs + rules_.dayOffsetMs) / 86'400'000; }

// A stored hash demands a matching secret, a missing one is bound to the first secret that
// arrives, and a caller with neither passes. Binding is a write, so in a read snapshot it throws
// NeedsWrite and the request has to run on the writer.
void Economy::CheckSecret(DbTransaction& tx, std::int64_t userId, const DbRow& row, size_t hashColumn,
                          const Caller& caller) {
  // The hash is made only when there is something to compare or bind: a
  // player from before secrets sends none and has none.
  if (!row.IsNull(hashColumn)) {
    // Leaving the secret out must fail like a wrong one; otherwise dropping the header would get
    // past the check.
    if (caller.secret.empty()) throw HttpError(403, "install secret does not match");
    const std::string expected = SecretHash(caller.device, caller.secret);
    const std::string stored = row.Text(hashColumn);
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so the delay tells nothing
    // about the stored hash. It reads a fixed number of bytes from both sides, which is why the
    // sizes are compared first.
    if (stored.size() != expected.size() || CRYPTO_memcmp(stored.data(), expected.data(), expected.size()) != 0)
      throw HttpError(403, "install secret does not match");
  } else if (!caller.secret.empty()) {
    // A player from before secrets: the first request that carries one
    // binds it.
    tx.Exec("UPDATE users SET secret_hash = ? WHERE id = ? AND secret_hash IS NULL",
            {SecretHash(caller.device, caller.secret), userId});
  }
}

// Finds the user of a device, or creates it on first contact. The caller must have checked that
// the device is not empty and not too long.
std::int64_t Economy::DeviceUser(DbTransaction& tx, const Caller& caller, std::int64_t nowMs) {
  auto rows = tx.Query(std::string("SELECT id FROM users WHERE device_udid = ?") + tx.LockRows(), {caller.device});
  // A known device needs no write, so this path also works in a read snapshot.
  if (!rows.empty()) return rows[0].Int(0);
  // ON CONFLICT: two first requests of one device at once make one user.
  DbValue hash = caller.secret.empty() ? DbValue(nullptr) : DbValue(SecretHash(caller.device, caller.secret));
  // quota_day starts as today, so the RollDay that follows has nothing to reset for a new user.
  tx.Exec(
      "INSERT INTO users (device_udid, created_at, last_login_at, quota_day, secret_hash) VALUES (?, ?, ?, ?, ?) "
      "ON CONFLICT (device_udid) DO NOTHING",
      {caller.device, nowMs, nowMs, Day(nowMs), hash});
  // The insert may have done nothing because another request came first, so the id is read back by
  // device in both cases. The secret of the request that lost was not stored; Admit compares it
  // with the row that won.
  rows = tx.Query(std::string("SELECT id FROM users WHERE device_udid = ?") + tx.LockRows(), {caller.device});
  return rows.at(0).Int(0);
}

// The way in for the handlers other than Login: returns the caller's own user or throws. Where the
// backend locks rows, the row stays locked until the transaction ends, so the balances returned
// cannot change under the handler.
Economy::User Economy::Authenticate(DbTransaction& tx, std::int64_t userId, const Caller& caller) {
  if (caller.device.empty()) throw HttpError(401, "missing deviceudid header");
  CheckLength(caller.device, kMaxShortText, "deviceudid");
  if (userId < 0) throw HttpError(403, "user does not belong to this device");
  // User id 0 is what the game sends until its first login reply is in: the
  // request is for the device's own user.
  if (userId == 0) userId = DeviceUser(tx, caller, clock_());
  return Admit(tx, QueryUser(tx, UserById(), userId), caller);
}

Economy::User Economy::Admit(DbTransaction& tx, const std::vector<DbRow>& rows, const Caller& caller) {
  // The same answer for "no such user" and "not your user": the id space is
  // not something to probe.
  if (rows.empty() || rows[0].Text(1) != caller.device) throw HttpError(403, "user does not belong to this device");
  const DbRow& r = rows[0];
  // Comes after the ownership check above, because CheckSecret may bind a secret, and that must
  // happen on the caller's own row and no other.
  CheckSecret(tx, r.Int(0), r, kSecretColumn, caller);
  User u;
  u.id = r.Int(0);
  u.device = r.Text(1);
  u.cash = r.Int(2);
  u.gold = r.Int(3);
  u.packetsOpened = r.Int(4);
  u.packetWaiting = r.Int(5) != 0;
  u.nextOfferAt = r.Int(6);
  u.quotaDay = r.Int(7);
  u.packetsToday = r.Int(8);
  u.bubblesToday = r.Int(9);
  u.spinsToday = r.Int(10);
  u.goldEntriesToday = r.Int(11);
  u.goldList = r.Text(12);
  return u;
}

// Call this before reading or raising a daily counter; otherwise yesterday's use counts against
// today. It writes once when the day has changed and costs nothing after that. The test is for a
// different day, not a later one, so a clock set back over midnight resets the counters too.
void Economy::RollDay(DbTransaction& tx, User& u, std::int64_t nowMs) {
  std::int64_t day = Day(nowMs);
  if (u.quotaDay == day) return;
  u.quotaDay = day;
  u.packetsToday = u.bubblesToday = u.spinsToday = u.goldEntriesToday = 0;
  tx.Exec(
      "UPDATE users SET quota_day = ?, packets_today = 0, bubbles_today = 0, spins_today = 0, gold_entries_today = 0 "
      "WHERE id = ?",
      {day, u.id});
}

// Adds a signed amount to one balance and records it in the ledger. With 500 gold and an amount of
// -200, the row gets 300 and the ledger gets -200 with balance_after 300. A currency other than
// "cash" is treated as gold. ref ties the entry to the request, or to the order of a withdrawal.
std::int64_t Economy::Change(DbTransaction& tx, User& u, const char* currency, const char* kind, std::int64_t amount,
                             const std::string& ref, std::int64_t nowMs) {
  bool cash = std::string(currency) == "cash";
  std::int64_t& balance = cash ? u.cash : u.gold;
  std::int64_t after = balance + amount;
  // The withdrawal handlers check the balance before they debit, so this throw marks a programming
  // error, not a player short of funds.
  if (after < 0) throw std::logic_error("balance would go negative");
  tx.Exec(cash ? "UPDATE users SET cash_cents = ? WHERE id = ?" : "UPDATE users SET gold = ? WHERE id = ?",
          {after, u.id});
  tx.Exec(
      "INSERT INTO ledger (user_id, currency, kind, amount, balance_after, created_at, request_ref) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {u.id, std::string(currency), std::string(kind), amount, after, nowMs, ref});
  // The copy in `u` changes last, once both statements have succeeded. Replies built afterwards
  // read the new balance from it.
  balance = after;
  return after;
}

// Replaces the stored list with fresh random entries, no more than today's cap still allows. With
// a cap of 100, 95 used and a list size of 10, five are issued. At the cap the list is "[]", so
// Login asks again on later logins and gets entries once the day has rolled over.
std::string Economy::NewGoldList(DbTransaction& tx, User& u) {
  std::int64_t room = rules_.goldEntriesDailyCap - u.goldEntriesToday;
  int size = static_cast<int>(std::clamp<std::int64_t>(room, 0, rules_.goldListSize));
  std::vector<std::int32_t> list;
  for (int i = 0; i < size; ++i) list.push_back(UniformInt(rules_.goldEntryMin, rules_.goldEntryMax));
  u.goldList = IntListText(list);
  tx.Exec("UPDATE users SET gold_list = ? WHERE id = ?", {u.goldList, u.id});
  return u.goldList;
}

// Pays a share of what is still missing to the cash limit, so packets shrink as the balance grows.
// With a limit of 10,000 cents, a balance of 6,000, a share of 0.1 and a jitter factor of 1.05,
// that is 4,000 * 0.1 * 1.05 = 420 cents.
std::int64_t Economy::PacketAmount(const User& u) {
  std::int64_t remaining = std::max<std::int64_t>(0, rules_.cashLimitCents - u.cash);
  double share = rules_.packetShare;
  if (u.packetsOpened < rules_.firstPackets && !rules_.firstPacketShare.empty()) {
    // When there are fewer shares than firstPackets, the last one repeats: with two shares and
    // firstPackets at 5, the second to fifth packets use the second share.
    size_t idx = std::min<size_t>(static_cast<size_t>(u.packetsOpened), rules_.firstPacketShare.size() - 1);
    share = rules_.firstPacketShare[idx];
  }
  double jitter = 1.0 + UniformReal(-rules_.packetJitter, rules_.packetJitter);
  auto amount = static_cast<std::int64_t>(std::llround(static_cast<double>(remaining) * share * jitter));
  // The inner max keeps the upper bound from falling below the lower one, which clamp does not
  // allow. At or above the limit, remaining is 0 and the packet still pays minPacketCents.
  return std::clamp<std::int64_t>(amount, rules_.minPacketCents, std::max(rules_.minPacketCents, remaining));
}

// Looks at both currencies, so a pending gold withdrawal also blocks a cash one, and the reverse.
bool Economy::HasPendingWithdrawal(DbTransaction& tx, std::int64_t userId) {
  return !tx.Query("SELECT id FROM withdrawals WHERE user_id = ? AND status = 'pending'", {userId}).empty();
}

// Records the order and takes the amount from the balance in the same transaction, so it cannot be
// spent while the order waits. The caller must already have checked the balance and that nothing
// is pending.
std::string Economy::CreateWithdrawal(DbTransaction& tx, User& u, const char* currency, std::int64_t amount,
                                      const std::string& account, const std::string& phone,
                                      const std::string& name, std::int64_t nowMs) {
  std::string order = NewOrderId();
  tx.Exec(
      "INSERT INTO withdrawals (order_id, user_id, currency, amount, status, account, phone, real_name, created_at) "
      "VALUES (?, ?, ?, ?, 'pending', ?, ?, ?, ?)",
      {order, u.id, std::string(currency), amount, account, phone, name, nowMs});
  // The ledger row of a withdrawal carries its order id, so the refund of a
  // rejection can be matched to it (and can happen only once).
  Change(tx, u, currency, "withdrawal", -amount, order, nowMs);
  return order;
}

// The casts are unchecked: they rely on path() being unique to the request class named beside it.
// A new request type needs its own line here, or it ends in the 404.
std::string Economy::Handle(const CGBase& request, const Caller& caller) {
  const std::string& p = request.path();
  if (p == "login/v2") return Login(static_cast<const CGLogin&>(request), caller);
  if (p == "look/ad/v2") return LookAd(static_cast<const CGLookAd&>(request), caller);
  if (p == "cash/v2") return OpenPacket(static_cast<const CGCash&>(request), caller);
  if (p == "cash/trigger/v2") return CashTrigger(static_cast<const CGCashTrigger&>(request), caller);
  if (p == "cash/record/v2") return CashRecord(static_cast<const CGCashRecord&>(request), caller);
  if (p == "gold/list") return GoldList(static_cast<const CGGoldList&>(request), caller);
  if (p == "gold/cash") return GoldCash(static_cast<const CGGoldCash&>(request), caller);
  if (p == "bubble/receive") return Bubble(static_cast<const CGBubble&>(request), caller);
  if (p == "turntable/trigger/v2") return TurnTable(static_cast<const CGTurnTableTrigger&>(request), caller);
  throw HttpError(404, "unknown path");
}

// Unlike Authenticate, a stale or foreign user id is no error here: the device's own user is used,
// and created if there is none. A wrong secret still ends in a 403, through Admit.
std::string Economy::Login(const CGLogin& req, const Caller& caller) {
  if (caller.device.empty()) throw HttpError(401, "missing deviceudid header");
  CheckLength(caller.device, kMaxShortText, "deviceudid");
  if (!req.deviceudid.empty() && req.deviceudid != caller.device)
    throw HttpError(403, "deviceudid in the body does not match the header");
  for (const std::string* s : {&req.appversion, &req.channelId, &caller.gamePackage}) CheckLength(*s, kMaxShortText, "field");
  std::string body;
  db_.Transact([&](DbTransaction& tx) {
    std::int64_t now = clock_();
    // One read: the user's row with what a repeated login compares.
    std::vector<DbRow> rows;
    // An id of 0 or below leaves rows empty, which leads to the lookup by device below.
    if (req.userID > 0) rows = QueryUser(tx, LoginUserById(), req.userID);
    // User id 0 (a fresh install), an id this server does not know, or one
    // that belongs to another installation (the installation id was made
    // anew, or the preferences were copied): the device decides. Another
    // installation's user is never handed out.
    if (rows.empty() || rows[0].Text(1) != caller.device)
      rows = QueryUser(tx, LoginUserById(), DeviceUser(tx, caller, now));
    User u = Admit(tx, rows, caller);
    const DbRow& seen = rows[0];
    // A repeated login changes nothing worth a durable commit: the login
    // time is refreshed at most once a minute.
    if (now - seen.Int(14) >= 60'000 || seen.Text(15) != req.appversion || seen.Text(16) != caller.gamePackage ||
        seen.Text(17) != req.channelId)
      tx.Exec("UPDATE users SET last_login_at = ?, app_version = ?, game_package = ?, channel_id = ? WHERE id = ?",
              {now, req.appversion, caller.gamePackage, req.channelId, u.id});
    RollDay(tx, u, now);
    // Must follow RollDay: the size of a new list depends on goldEntriesToday, and yesterday's
    // full count would give an empty list.
    if (ParseIntList(u.goldList).empty()) NewGoldList(tx, u);
    Written<GCLogin> reply;
    reply.id = WireInt(u.id);
    reply.hasRedPacket = u.packetWaiting;
    reply.sumCash = CentsToFloat(u.cash);
    // The floor of 0 matters when a quota is lowered during the day: 8 spins used against a new
    // limit of 5 is sent as 0, not -3.
    reply.surplusTurntableNum = WireInt(std::max<std::int64_t>(0, rules_.wheelDailySpins - u.spinsToday));
    reply.surplusBubbleCount = WireInt(std::max<std::int64_t>(0, rules_.bubbleDailyQuota - u.bubblesToday));
    // Sent in whole units with the cents cut off: 12,345 cents becomes 123.
    reply.cashLimit = WireInt(rules_.cashLimitCents / 100);
    reply.currentGold = WireInt(u.gold);
    reply.goldList = u.goldList;
    body = JsonReply(reply);
  });
  return body;
}

std::string Economy::LookAd(const CGLookAd& req, const Caller& caller) {
  std::string body;
  db_.Transact([&](DbTransaction& tx) {
    std::int64_t now = clock_();
    User u = Authenticate(tx, req.userID, caller);
    RollDay(tx, u, now);
    Written<GCLookAd> reply;
    // Checked before the cap and the interval, so an offer already made stays valid. Asking again
    // reports the same packet and writes nothing.
    if (u.packetWaiting) {
      reply.hasRedPacket = true;
    } else if (u.packetsToday < rules_.packetDailyCap && now >= u.nextOfferAt) {
      // The flag stays set until OpenPacket clears it. The daily cap counts packets opened, not
      // offers.
      tx.Exec("UPDATE users SET packet_waiting = 1 WHERE id = ?", {u.id});
      reply.hasRedPacket = true;
    }
    body = JsonReply(reply);
  });
  return body;
}

std::string Economy::OpenPacket(const CGCash& req, const Caller& caller) {
  std::string body;
  db_.Transact([&](DbTransaction& tx) {
    std::int64_t now = clock_();
    User u = Authenticate(tx, req.userID, caller);
    RollDay(tx, u, now);
    // The flag is what makes one offer pay once: a repeated request finds it cleared and gets the
    // toast. Returning ends just the lambda, so a reset made by RollDay is still committed.
    if (!u.packetWaiting) {
      body = Tips("No red packet is waiting.");
      return;
    }
    std::int64_t amount = PacketAmount(u);
    Change(tx, u, "cash", "red_packet", amount, caller.ref, now);
    std::int64_t opened = u.packetsOpened + 1;
    // The packet being opened is already counted. With firstPackets at 3, firstOfferIntervalMs
    // follows the first two packets and offerIntervalMs applies from the third on.
    std::int64_t interval = opened < rules_.firstPackets ? rules_.firstOfferIntervalMs : rules_.offerIntervalMs;
    tx.Exec(
        "UPDATE users SET packet_waiting = 0, packets_opened = ?, packets_today = packets_today + 1, "
        "next_offer_at = ? WHERE id = ?",
        {opened, now + interval, u.id});
    Written<GCCash> reply;
    reply.redMoney = CentsToFloat(amount);
    reply.sumCash = CentsToFloat(u.cash);
    reply.hasRedPacket = false;
    body = JsonReply(reply);
  });
  return body;
}

// Input that is out of bounds throws a 400; a request that is well formed but cannot be met gets a
// normal reply with a TIP and an unchanged balance.
std::string Economy::CashTrigger(const CGCashTrigger& req, const Caller& caller) {
  CheckLength(req.aliPayAccount, kMaxAccount, "aliPayAccount");
  CheckLength(req.phoneNumber, kMaxPhone, "phoneNumber");
  CheckLength(req.realName, kMaxName, "realName");
  // NaN is false in both comparisons, so it has to be caught by isfinite before the value reaches
  // llround.
  if (!std::isfinite(req.cashNum) || req.cashNum < 0 || req.cashNum > 1e7) throw HttpError(400, "cashNum out of range");
  // Rounds because the amount arrives as a float: 19.99 is held as about 19.9899998, and cutting
  // off would give 1998 cents, which would match no tier of 1999.
  std::int64_t cents = std::llround(static_cast<double>(req.cashNum) * 100.0);
  std::string body;
  db_.Transact([&](DbTransaction& tx) {
    std::int64_t now = clock_();
    User u = Authenticate(tx, req.userID, caller);
    Written<GCCashTrigger> reply;
    reply.surplusCash = CentsToFloat(u.cash);
    const auto& tiers = rules_.withdrawTiersCents;
    if (std::find(tiers.begin(), tiers.end(), cents) == tiers.end()) {
      reply.TIP = "This amount cannot be withdrawn.";
    } else if (req.aliPayAccount.empty() || req.realName.empty()) {
      reply.TIP = "Please enter your name and account.";
    } else if (HasPendingWithdrawal(tx, u.id)) {
      reply.TIP = "A withdrawal is already being processed.";
    } else if (u.cash < cents || u.cash < rules_.cashLimitCents) {
      // Two conditions lead here: the balance must cover the tier and must also have reached
      // cashLimitCents. With a limit of 10,000, a balance of 5,000 cannot withdraw a tier of
      // 3,000.
      reply.TIP = "Your balance has not reached the withdrawal amount.";
    } else {
      reply.uuid = CreateWithdrawal(tx, u, "cash", cents, req.aliPayAccount, req.phoneNumber, req.realName, now);
      reply.isCash = true;
      // Overwrites the figure set above, because CreateWithdrawal has lowered u.cash in the
      // meantime.
      reply.surplusCash = CentsToFloat(u.cash);
    }
    body = JsonReply(reply);
  });
  return body;
}

// Reports the newest cash withdrawal whatever its status; gold withdrawals are left out.
std::string Economy::CashRecord(const CGCashRecord& req, const Caller& caller) {
  std::string body;
  db_.Transact([&](DbTransaction& tx) {
    User u = Authenticate(tx, req.userID, caller);
    auto rows = tx.Query(
        "SELECT order_id, amount, created_at FROM withdrawals WHERE user_id = ? AND currency = 'cash' "
        "ORDER BY id DESC LIMIT 1",
        {u.id});
    // No withdrawal yet: an empty reply, which the client drops, rather than
    // a record dated 1970.
    if (rows.empty()) return;
    Written<GCCashRecord> reply;
    reply.uuid = rows[0].Text(0);
    // Whole units again, while createTime is the stored millisecond count as decimal text.
    reply.cashNum = WireInt(rows[0].Int(1) / 100);
    reply.createTime = std::to_string(rows[0].Int(2));
    body = JsonReply(reply);
  });
  return body;
}

std::string Economy::GoldList(const CGGoldList& req, const Caller& caller) {
  // Without this, the cast to size_t below would turn -1 into a huge count and credit the entire
  // list.
  if (req.useCount < 0) throw HttpError(400, "useCount must not be negative");
  std::string body;
  db_.Transact([&](DbTransaction& tx) {
    std::int64_t now = clock_();
    User u = Authenticate(tx, req.userID, caller);
    // Entries used now count towards today, even when the list was issued yesterday; the list
    // itself outlives the change of day.
    RollDay(tx, u, now);
    // Only entries of the list this server issued are credited, however many
    // the client claims to have used; the client's own gold figure is not
    // trusted at all.
    std::vector<std::int32_t> issued = ParseIntList(u.goldList);
    // With five entries issued and a useCount of 7, five are credited.
    size_t used = std::min<size_t>(static_cast<size_t>(req.useCount), issued.size());
    std::int64_t credit = 0;
    for (size_t i = 0; i < used; ++i) credit += std::max<std::int32_t>(0, issued[i]);
    // A sum of 0 is skipped so that the ledger gets no empty entries.
    if (credit > 0) Change(tx, u, "gold", "gold_list", credit, caller.ref, now);
    if (used > 0) {
      u.goldEntriesToday += static_cast<std::int64_t>(used);
      tx.Exec("UPDATE users SET gold_entries_today = ? WHERE id = ?", {u.goldEntriesToday, u.id});
    }
    // The old list is replaced whatever useCount was, so entries already credited cannot be
    // claimed again. It must come after goldEntriesToday has been raised, because that sets how
    // many entries may still be issued.
    NewGoldList(tx, u);
    Written<GCGoldList> reply;
    reply.currentGold = WireInt(u.gold);
    reply.goldList = ParseIntList(u.goldList);
    body = JsonReply(reply);
  });
  return body;
}

// The amount is fixed by goldWithdrawAmount and not taken from the request. Refusals come back as
// a TIP, as in CashTrigger.
std::string Economy::GoldCash(const CGGoldCash& req, const Caller& caller) {
  CheckLength(req.account, kMaxAccount, "account");
  CheckLength(req.phoneNumber, kMaxPhone, "phoneNumber");
  CheckLength(req.realName, kMaxName, "realName");
  std::string body;
  db_.Transact([&](DbTransaction& tx) {
    std::int64_t now = clock_();
    User u = Authenticate(tx, req.userID, caller);
    Written<GCGoldCash> reply;
    if (req.cashId != 1) {
      reply.TIP = "Unknown withdrawal option.";
    } else if (req.account.empty() || req.realName.empty()) {
      reply.TIP = "Please enter your name and account.";
    } else if (HasPendingWithdrawal(tx, u.id)) {
      reply.TIP = "A withdrawal is already being processed.";
    } else if (u.gold < rules_.goldWithdrawAmount) {
      reply.TIP = "Not enough gold.";
    } else {
      reply.uuid =
          CreateWithdrawal(tx, u, "gold", rules_.goldWithdrawAmount, req.account, req.phoneNumber, req.realName, now);
      reply.result = true;
      reply.isCash = true;
    }
    // Filled in after the branches, so currentGold already shows the debit when the withdrawal
    // succeeded.
    reply.surplusCash = WireInt(u.cash / 100);
    reply.currentGold = WireInt(u.gold);
    body = JsonReply(reply);
  });
  return body;
}

std::string Economy::Bubble(const CGBubble& req, const Caller& caller) {
  std::string body;
  db_.Transact([&](DbTransaction& tx) {
    std::int64_t now = clock_();
    User u = Authenticate(tx, req.userID, caller);
    RollDay(tx, u, now);
    // Quota used up: refused with a toast, not a reward of 0 gold.
    if (u.bubblesToday >= rules_.bubbleDailyQuota) {
      body = Tips("No bubbles left today.");
      return;
    }
    Written<GCBubble> reply;
    int gold = UniformInt(rules_.bubbleGoldMin, rules_.bubbleGoldMax);
    // The credit and the raised counter are in one transaction, so the quota cannot shrink without
    // a reward, nor a reward be paid without using the quota.
    Change(tx, u, "gold", "bubble", gold, caller.ref, now);
    ++u.bubblesToday;
    tx.Exec("UPDATE users SET bubbles_today = ? WHERE id = ?", {u.bubblesToday, u.id});
    reply.gold = gold;
    reply.currentGold = WireInt(u.gold);
    reply.surplusBubbleCount = WireInt(std::max<std::int64_t>(0, rules_.bubbleDailyQuota - u.bubblesToday));
    body = JsonReply(reply);
  });
  return body;
}

std::string Economy::TurnTable(const CGTurnTableTrigger& req, const Caller& caller) {
  std::string body;
  db_.Transact([&](DbTransaction& tx) {
    std::int64_t now = clock_();
    User u = Authenticate(tx, req.userID, caller);
    RollDay(tx, u, now);
    if (u.spinsToday >= rules_.wheelDailySpins) {
      body = Tips("No spins left today.");
      return;
    }
    int total = 0;
    for (int w : rules_.wheelWeights) total += w;
    // Picks a slot in proportion to its weight by subtracting weights until the draw fits. With
    // weights 0, 30, 0, 20, 10, 10, 10, 20 and a draw of 55: 55 - 30 = 25, 25 - 20 = 5, and 5 < 10
    // stops at index 4. A weight of 0 cannot match, since the draw is at least 0.
    int draw = UniformInt(0, total - 1);
    size_t slot = 0;
    for (; slot < rules_.wheelWeights.size(); ++slot) {
      if (draw < rules_.wheelWeights[slot]) break;
      draw -= rules_.wheelWeights[slot];
    }
    // Prizes and weights share their index, so reordering one list means reordering the other.
    const WheelPrize& prize = prizes_.at(slot);
    // Cash sectors are credited here; diamonds and props are granted by the
    // game itself.
    if (prize.rewardType == 7) {
      std::int64_t cents = std::llround(prize.rewardNum * 100.0);
      // A cash prize of 0 writes no ledger row, but the spin below is used up all the same.
      if (cents > 0) Change(tx, u, "cash", "wheel", cents, caller.ref, now);
    }
    ++u.spinsToday;
    tx.Exec("UPDATE users SET spins_today = ? WHERE id = ?", {u.spinsToday, u.id});
    Written<GCTurnTableTrigger> reply;
    // The client counts slots from 1, so index 4 is sent as 5.
    reply.areaID = static_cast<std::int32_t>(slot + 1);
    reply.currentGold = WireInt(u.gold);
    reply.surplusTurntableNum = WireInt(std::max<std::int64_t>(0, rules_.wheelDailySpins - u.spinsToday));
    reply.sumCash = CentsToDouble(u.cash);
    body = JsonReply(reply);
  });
  return body;
}

// Stores a report and now and then deletes old ones. A report sent without a device gets the one
// ReportDevice finds for it, and a long device name is shortened so that the report is still kept.
void Economy::StoreReport(const std::string& kind, const std::string& device, const std::string& text) {
  std::int64_t now = clock_();
  std::string from = device.empty() ? ReportDevice(kind, text) : device;
  db_.Transact([&](DbTransaction& tx) {
    tx.Exec("INSERT INTO reports (kind, device, body, received_at) VALUES (?, ?, ?, ?)",
            {kind, Clip(from, kMaxShortText), text, now});
  });
  constexpr std::int64_t kPurgeEveryMs = 3600 * 1000;
  // Purging is tried at most once an hour. When several threads get this far together, the
  // exchange succeeds for one and the others skip. The time is set before the purge runs, so a
  // purge that fails is not tried again until the hour is over. Without a cutoff nothing is
  // deleted.
  std::int64_t last = lastReportPurge_.load();
  if (auto cutoff = RetentionCutoff(reportRetentionDays_.load(), now);
      cutoff && now - last >= kPurgeEveryMs && lastReportPurge_.compare_exchange_strong(last, now))
    ReportAdmin(db_).Purge(*cutoff);
}

std::vector<PendingWithdrawal> WithdrawalAdmin::ListPending() {
  std::vector<PendingWithdrawal> out;
  db_.Transact([&](DbTransaction& tx) {
    for (const DbRow& r : tx.Query(
             "SELECT order_id, user_id, currency, amount, created_at, account, phone, real_name FROM withdrawals "
             "WHERE status = 'pending' ORDER BY id")) {
      // Filled by position: the selected columns must stay in the order of PendingWithdrawal's
      // fields.
      out.push_back({r.Text(0), r.Int(1), r.Text(2), r.Int(3), r.Int(4), r.Text(5), r.Text(6), r.Text(7)});
    }
  });
  return out;
}

// The status test inside the UPDATE decides the outcome: an unknown, paid or rejected order
// changes no row and returns the error. No balance is touched, because the amount left it when the
// withdrawal was created.
std::optional<std::string> WithdrawalAdmin::MarkPaid(const std::string& orderId) {
  std::optional<std::string> error;
  db_.Transact([&](DbTransaction& tx) {
    std::int64_t changed = tx.Exec(
        "UPDATE withdrawals SET status = 'paid', decided_at = ? WHERE order_id = ? AND status = 'pending'",
        {clock_(), orderId});
    if (changed != 1) error = "no pending withdrawal " + orderId;
  });
  return error;
}

// Returns the amount to the user and closes the order in one transaction. An order that is not
// pending gives an error text and changes nothing.
std::optional<std::string> WithdrawalAdmin::Reject(const std::string& orderId) {
  std::optional<std::string> error;
  db_.Transact([&](DbTransaction& tx) {
    std::int64_t now = clock_();
    auto rows = tx.Query(std::string("SELECT user_id, currency, amount FROM withdrawals WHERE order_id = ? AND "
                                     "status = 'pending'") +
                             tx.LockRows(),
                         {orderId});
    if (rows.empty()) {
      error = "no pending withdrawal " + orderId;
      return;
    }
    std::int64_t user = rows[0].Int(0);
    std::string currency = rows[0].Text(1);
    std::int64_t amount = rows[0].Int(2);
    // The status changes before any money moves, and the UPDATE tests it again, so the refund
    // depends on this call being the one that closed the order.
    if (tx.Exec("UPDATE withdrawals SET status = 'rejected', decided_at = ? WHERE order_id = ? AND status = 'pending'",
                {now, orderId}) != 1) {
      error = "no pending withdrawal " + orderId;
      return;
    }
    // The column name is one of two literals, so text from the database does not end up in the
    // SQL.
    const char* column = currency == "cash" ? "cash_cents" : "gold";
    auto bal = tx.Query(std::string("SELECT ") + column + " FROM users WHERE id = ?" + tx.LockRows(), {user});
    // The balance is read anew, since it may have moved after the withdrawal. If the user's row is
    // gone, at(0) throws and the status change is rolled back too.
    std::int64_t after = bal.at(0).Int(0) + amount;
    tx.Exec(std::string("UPDATE users SET ") + column + " = ? WHERE id = ?", {after, user});
    // Balances the debit made by CreateWithdrawal: an entry of -3,000 is answered by one of +3,000
    // with the same order id in request_ref.
    tx.Exec(
        "INSERT INTO ledger (user_id, currency, kind, amount, balance_after, created_at, request_ref) "
        "VALUES (?, ?, 'withdrawal_refund', ?, ?, ?, ?)",
        {user, currency, amount, after, now, orderId});
  });
  return error;
}

}  // namespace server
