// Server settings: built-in defaults, then a settings file, then the
// environment (BV_SERVER_<KEY>), then command-line flags.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct EconomyRules {
  std::int64_t cashLimitCents = 10000;               // withdrawal threshold (100.00)
  std::vector<std::int64_t> withdrawTiersCents = {10000, 20000};
  int packetDailyCap = 30;
  int firstPackets = 3;                              // packets with the larger share
  std::int64_t firstOfferIntervalMs = 10'000;
  std::int64_t offerIntervalMs = 60'000;
  std::vector<double> firstPacketShare = {0.30, 0.15, 0.08};  // of what is left to the limit
  double packetShare = 0.03;
  double packetJitter = 0.2;                         // +-20 %
  std::int64_t minPacketCents = 1;
  int goldListSize = 5;
  int goldEntryMin = 20;
  int goldEntryMax = 100;
  int goldEntriesDailyCap = 200;
  int bubbleDailyQuota = 10;
  int bubbleGoldMin = 200;
  int bubbleGoldMax = 800;
  int wheelDailySpins = 5;
  std::vector<int> wheelWeights = {0, 20, 0, 15, 5, 20, 25, 15};
  std::int64_t goldWithdrawAmount = 1'000'000;
  std::int64_t dayOffsetMs = 8LL * 3600 * 1000;      // quotas reset at midnight UTC+8
};

struct Settings {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string portFile;            // when set, the bound port is written here
  std::string database;            // "" = SQLite in the data directory; a path; or postgresql://...
  std::string tlsCert, tlsKey;     // both set: HTTPS
  std::string configFile;          // the configuration document served at /config
  std::string configDir;           // optional "<version>.json" documents that override it
  std::string wheelPrizes;         // the shipped "other_configuration" prize list
  int threads = 4;                 // event-loop threads
  int keepAliveSeconds = 5;        // idle time a keep-alive connection is kept between requests
  std::size_t maxBody = 16 * 1024;
  std::size_t maxErrorBody = 64 * 1024;
  // What one client may take; a client over a limit is cut off.
  std::size_t maxHeaderBytes = 8 * 1024;  // request line and all header lines together
  int maxHeaders = 64;
  double headerTimeout = 5.0;      // seconds from the first byte of a request to the end of its headers
  double bodyTimeout = 10.0;       // seconds for the body once the headers are in
  double writeTimeout = 10.0;      // seconds for a reply to be taken by the client
  double tlsHandshakeTimeout = 5.0;
  int maxConnectionsPerAddress = 256;  // carrier NAT puts many players behind one address
  int maxConnections = 20000;
  std::string operatorHost = "127.0.0.1";  // the operator listener: /metrics and operator routes
  int operatorPort = -1;           // -1: none; 0 picks a free port
  std::string operatorToken;       // also accepted on the public port as "Authorization: Bearer <token>"
  double ratePerSecond = 20.0;     // per device
  double rateBurst = 60.0;
  double addressRatePerSecond = 200.0;  // per client address, over all its devices
  double addressRateBurst = 400.0;
  double reportRatePerSecond = 200.0;  // report posts per client address (they carry no device id)
  double reportRateBurst = 2000.0;
  std::string trustedProxy;        // peer whose X-Real-IP header names the client
  // Web pages that may call from a browser (the web build): exact origins,
  // "http://192.168.1.5:8000", comma-separated; none by default.
  std::string corsOrigins;
  std::string logLevel = "info";
  int dbPoolSize = 8;              // PostgreSQL connections
  int reportRetentionDays = 90;    // reports older than this are deleted; 0 keeps them all
  EconomyRules economy;
};

// Default SQLite file: $XDG_DATA_HOME/brickvolley/server.db, else
// ~/.local/share/brickvolley/server.db.
std::string DefaultDatabasePath();

// Applies "key = value" pairs (see docs/server.md for the keys). Returns an
// error text for an unknown key or a value that does not parse.
std::optional<std::string> ApplySetting(Settings& s, const std::string& key, const std::string& value);

// Reads a settings file: "key = value" lines, '#' comments, blank lines.
std::optional<std::string> LoadSettingsFile(Settings& s, const std::string& path);
// The same for the file's text; errors name `name` and the line.
std::optional<std::string> LoadSettingsText(Settings& s, const std::string& text, const std::string& name);

// Applies BV_SERVER_<KEY> variables (key upper-cased, '.' as '_').
std::optional<std::string> LoadSettingsEnv(Settings& s, char** environ);

std::vector<std::string> SettingKeys();

}  // namespace server
