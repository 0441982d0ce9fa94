/*
 * Fills a Settings from "key = value" text and from environment variables. Both routes end in
 * ApplySetting, which finds the key in the Setters table and runs the setter that parses, checks
 * and stores the value. Errors travel back as text, and each layer adds where it happened; nullopt
 * means success. Loading stops at the first error and keeps what was applied before it. A later
 * value replaces an earlier one, so the order in which the sources are loaded decides which one
 * wins.
 */
#include "server/settings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace server {
namespace {

// Text of nothing but spaces gives "". The casts matter because isspace is undefined for negative
// char values.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The number must fill the whole trimmed text, so "" and "12x" both fail.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  if constexpr (std::is_floating_point_v<T>) {
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    // "nan", "inf" and 1e400 parse, but no setting means any of them.
    if (end != t.c_str() + t.size() || !std::isfinite(d)) return false;
    out = static_cast<T>(d);
    return true;
  } else {
    // from_chars reports a value that doesn't fit T as an error, so 99999999999 is refused for a
    // 32-bit field. It takes no leading plus sign.
    auto res = std::from_chars(t.data(), t.data() + t.size(), out);
    return res.ec == std::errc() && res.ptr == t.data() + t.size();
  }
}

// Collects into `items` first, so `out` changes only when the whole list is good: "1,2,x" leaves
// it alone. "1,,2" fails on the empty part, but "1,2," passes because getline yields nothing after
// the last comma.
template <class T>
bool ParseList(const std::string& text, std::vector<T>& out) {
  std::vector<T> items;
  std::stringstream ss(text);
  std::string part;
  while (std::getline(ss, part, ',')) {
    T v{};
    if (!ParseNumber(part, v)) return false;
    items.push_back(v);
  }
  if (items.empty()) return false;
  out = std::move(items);
  return true;
}

// A setter returns "" when the value was taken, else why not.
using Setter = std::function<std::string(Settings&, const std::string&)>;

// Turns a parse result into a setter's answer, where "" means the value was taken.
const char* NotANumber(bool ok, const char* kind) { return ok ? "" : kind; }

template <class T>
const char* NumberKind() {
  return std::is_floating_point_v<T> ? "not a finite number" : "not a whole number in range";
}

// T comes from the field, and it picks both the way of parsing and the wording of the error.
template <class T>
Setter Num(T Settings::*field) {
  return [field](Settings& s, const std::string& v) -> std::string {
    return NotANumber(ParseNumber(v, s.*field), NumberKind<T>());
  };
}
// Like Num, but for the rules inside s.economy. The field's type decides at compile time between a
// single number and a comma-separated list.
template <class T>
Setter Eco(T EconomyRules::*field) {
  return [field](Settings& s, const std::string& v) -> std::string {
    if constexpr (std::is_arithmetic_v<T>) {
      return NotANumber(ParseNumber(v, s.economy.*field), NumberKind<T>());
    } else {
      return NotANumber(ParseList(v, s.economy.*field), "not a comma-separated list of numbers");
    }
  };
}
// Takes any text, the empty string included; the content is not checked here.
Setter Str(std::string Settings::*field) {
  return [field](Settings& s, const std::string& v) -> std::string {
    s.*field = Trim(v);
    return "";
  };
}
// Durations are given in seconds in settings and kept in milliseconds; the
// bound keeps the milliseconds (and what is added to them) inside 64 bits.
constexpr double kMaxSeconds = 1e9;
// Fractions are allowed: 1.5 is stored as 1500. Anything finer than a millisecond is cut off.
Setter Seconds(std::int64_t EconomyRules::*field) {
  return [field](Settings& s, const std::string& v) -> std::string {
    double secs = 0;
    if (!ParseNumber(v, secs)) return "not a finite number of seconds";
    if (secs < 0 || secs > kMaxSeconds) return "out of range (0 to 1000000000 seconds)";
    s.economy.*field = static_cast<std::int64_t>(secs * 1000.0);
    return "";
  };
}
// Money is given in units (100 or 0.5) and kept in cents. The login reply
// carries the withdrawal limit as a 32-bit count of units, so no amount may
// go beyond that.
constexpr double kMaxUnits = 2147483647.0;
Setter Cents(std::int64_t EconomyRules::*field) {
  return [field](Settings& s, const std::string& v) -> std::string {
    double units = 0;
    if (!ParseNumber(v, units)) return "not a finite amount";
    if (units < 0 || units > kMaxUnits) return "out of range (0 to 2147483647)";
    // Adding 0.5 rounds to the nearest cent. 0.29 * 100 comes out just under 29 in binary, and the
    // bare cast would store 28. This works only for amounts that aren't negative, which the range
    // check has ensured.
    s.economy.*field = static_cast<std::int64_t>(units * 100.0 + 0.5);
    return "";
  };
}

// Built on the first call, which C++ makes thread-safe, and shared from then on. The setter chosen
// for a row fixes the unit: "economy.cash_limit = 100" goes through Cents and is stored as 10000,
// while the withdraw tiers go through Eco and are stored as written. A key outside the economy
// group must not begin with "economy_", or LoadSettingsEnv could not reach it.
const std::map<std::string, Setter>& Setters() {
  static const std::map<std::string, Setter> table = {
      {"host", Str(&Settings::host)},
      {"port", Num(&Settings::port)},
      {"port_file", Str(&Settings::portFile)},
      {"database", Str(&Settings::database)},
      {"tls_cert", Str(&Settings::tlsCert)},
      {"tls_key", Str(&Settings::tlsKey)},
      {"config_file", Str(&Settings::configFile)},
      {"config_dir", Str(&Settings::configDir)},
      {"wheel_prizes", Str(&Settings::wheelPrizes)},
      {"threads", Num(&Settings::threads)},
      {"keep_alive_timeout", Num(&Settings::keepAliveSeconds)},
      {"max_body", Num(&Settings::maxBody)},
      {"max_error_body", Num(&Settings::maxErrorBody)},
      {"max_header_bytes", Num(&Settings::maxHeaderBytes)},
      {"max_headers", Num(&Settings::maxHeaders)},
      {"header_timeout", Num(&Settings::headerTimeout)},
      {"body_timeout", Num(&Settings::bodyTimeout)},
      {"write_timeout", Num(&Settings::writeTimeout)},
      {"tls_handshake_timeout", Num(&Settings::tlsHandshakeTimeout)},
      {"max_connections_per_address", Num(&Settings::maxConnectionsPerAddress)},
      {"max_connections", Num(&Settings::maxConnections)},
      {"operator_host", Str(&Settings::operatorHost)},
      {"operator_port", Num(&Settings::operatorPort)},
      {"operator_token", Str(&Settings::operatorToken)},
      {"report_rate_per_second", Num(&Settings::reportRatePerSecond)},
      {"report_rate_burst", Num(&Settings::reportRateBurst)},
      {"rate_per_second", Num(&Settings::ratePerSecond)},
      {"rate_burst", Num(&Settings::rateBurst)},
      {"address_rate_per_second", Num(&Settings::addressRatePerSecond)},
      {"address_rate_burst", Num(&Settings::addressRateBurst)},
      {"log_level", Str(&Settings::logLevel)},
      {"trusted_proxy", Str(&Settings::trustedProxy)},
      {"cors_origins", Str(&Settings::corsOrigins)},
      {"db_pool_size", Num(&Settings::dbPoolSize)},
      {"report_retention_days", Num(&Settings::reportRetentionDays)},
      {"economy.cash_limit", Cents(&EconomyRules::cashLimitCents)},
      {"economy.withdraw_tiers_cents", Eco(&EconomyRules::withdrawTiersCents)},
      {"economy.packet_daily_cap", Eco(&EconomyRules::packetDailyCap)},
      {"economy.first_packets", Eco(&EconomyRules::firstPackets)},
      {"economy.first_offer_interval", Seconds(&EconomyRules::firstOfferIntervalMs)},
      {"economy.offer_interval", Seconds(&EconomyRules::offerIntervalMs)},
      {"economy.first_packet_share", Eco(&EconomyRules::firstPacketShare)},
      {"economy.packet_share", Eco(&EconomyRules::packetShare)},
      {"economy.packet_jitter", Eco(&EconomyRules::packetJitter)},
      {"economy.min_packet", Cents(&EconomyRules::minPacketCents)},
      {"economy.gold_list_size", Eco(&EconomyRules::goldListSize)},
      {"economy.gold_entry_min", Eco(&EconomyRules::goldEntryMin)},
      {"economy.gold_entry_max", Eco(&EconomyRules::goldEntryMax)},
      {"economy.gold_entries_daily_cap", Eco(&EconomyRules::goldEntriesDailyCap)},
      {"economy.bubble_daily_quota", Eco(&EconomyRules::bubbleDailyQuota)},
      {"economy.bubble_gold_min", Eco(&EconomyRules::bubbleGoldMin)},
      {"economy.bubble_gold_max", Eco(&EconomyRules::bubbleGoldMax)},
      {"economy.wheel_daily_spins", Eco(&EconomyRules::wheelDailySpins)},
      {"economy.wheel_weights", Eco(&EconomyRules::wheelWeights)},
      {"economy.gold_withdraw_amount", Eco(&EconomyRules::goldWithdrawAmount)},
      {"economy.day_offset", Seconds(&EconomyRules::dayOffsetMs)},
  };
  return table;
}

}  // namespace

// An empty variable counts as unset. With neither set, the path is relative to the working
// directory.
std::string DefaultDatabasePath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/brickvolley/server.db";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/brickvolley/server.db";
  return "brickvolley-server.db";
}

// Comes out in alphabetical order, since the table is a std::map.
std::vector<std::string> SettingKeys() {
  std::vector<std::string> keys;
  for (const auto& [k, _] : Setters()) keys.push_back(k);
  return keys;
}

std::optional<std::string> ApplySetting(Settings& s, const std::string& key, const std::string& value) {
  auto it = Setters().find(key);
  if (it == Setters().end()) return "unknown setting '" + key + "'";
  // The setter's reason has to read on after "is", as in "bad value for setting
  // 'economy.offer_interval': '-5' is out of range (0 to 1000000000 seconds)".
  if (std::string why = it->second(s, value); !why.empty()) {
    std::string shown = Trim(value);
    // A value longer than 40 characters is left out of the message.
    shown = shown.size() <= 40 ? "'" + shown + "'" : "the value";
    return "bad value for setting '" + key + "': " + shown + " is " + why;
  }
  return std::nullopt;
}

std::optional<std::string> LoadSettingsText(Settings& s, const std::string& text, const std::string& name) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank lines and comments count too, so the number in an error matches the line in the file.
    ++number;
    std::string t = Trim(line);
    // "#" starts a comment only at the beginning of a line; after a value it is part of that
    // value.
    if (t.empty() || t[0] == '#') continue;
    // Splits at the first "=", so a value may contain more of them: "database = a=b" sets "a=b".
    auto eq = t.find('=');
    if (eq == std::string::npos) return name + ":" + std::to_string(number) + ": expected key = value";
    if (auto err = ApplySetting(s, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))))
      return name + ":" + std::to_string(number) + ": " + *err;
  }
  return std::nullopt;
}

std::optional<std::string> LoadSettingsFile(Settings& s, const std::string& path) {
  // Binary mode keeps the "\r" of Windows line ends, and Trim then removes it.
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read settings file " + path;
  std::stringstream text;
  // An empty file puts `text` in a failed state, but str() still gives "" and the load succeeds
  // with nothing changed.
  text << in.rdbuf();
  return LoadSettingsText(s, text.str(), path);
}

// `env` is laid out like environ, ending with a null pointer. Variables without the prefix are
// skipped, but one that has it and names no known setting is an error.
std::optional<std::string> LoadSettingsEnv(Settings& s, char** env) {
  if (!env) return std::nullopt;
  const std::string prefix = "BV_SERVER_";
  for (char** e = env; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind(prefix, 0) != 0) continue;
    auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    std::string name = entry.substr(prefix.size(), eq - prefix.size());
    if (name == "CONFIG") continue;  // names the settings file itself
    // BV_SERVER_ECONOMY_CASH_LIMIT -> economy.cash_limit
    std::string key;
    for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only the underscore after "economy" becomes a dot; 8 is the length of "economy_". The other
    // underscores belong to the key.
    if (key.rfind("economy_", 0) == 0) key = "economy." + key.substr(8);
    if (auto err = ApplySetting(s, key, entry.substr(eq + 1))) return "environment " + entry.substr(0, eq) + ": " + *err;
  }
  return std::nullopt;
}

}  // namespace server
