// brickvolley-server: the reward, configuration and report server, and its
// admin command. Wiring only; the work is in server/.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/db.h"
#include "server/economy.h"
#include "server/http_server.h"
#include "server/log.h"
#include "server/reports.h"
#include "server/settings.h"

// Runs in one pass: main collects command-line words, layers the settings, opens and migrates the
// database, then takes one of two paths. With "admin" as the first positional word it carries out
// a single command against the database and returns its exit status. Otherwise it builds the
// economy and the HTTP server on that same database and blocks in Run() until SIGINT or SIGTERM
// arrives. Errors on either path go through Fail, so they end as one line on stderr and exit
// status 2.
extern char** environ;

namespace {

const char* kUsage = R"(usage:
  brickvolley-server [options]                serve the reward, configuration and report endpoints
  brickvolley-server admin list [options]     list pending withdrawals
  brickvolley-server admin pay ORDER [options]     mark a pending withdrawal paid
  brickvolley-server admin reject ORDER [options]  reject it and refund the amount
  brickvolley-server admin reports [kind=K] [device=D] [since=MS] [limit=N] [options]
                    the reports received, newest first, one JSON line each
                    (kind event, login or error; since: milliseconds since 1970)
  brickvolley-server admin purge-reports [options]  delete reports past report_retention_days

options:
  --config FILE     settings file ("key = value" lines; also BV_SERVER_CONFIG)
  --host HOST       address to listen on (default 127.0.0.1)
  --port N          port to listen on (0 picks a free one; default 8080)
  --database SPEC   SQLite file path, or a postgresql:// URL
                    (default: SQLite in $XDG_DATA_HOME/brickvolley/server.db)
  --set KEY=VALUE   any setting (see docs/server.md)
  --help            this text

Settings apply in this order: defaults, settings file, environment
(BV_SERVER_<KEY>, e.g. BV_SERVER_PORT=9000, BV_SERVER_ECONOMY_CASH_LIMIT=100),
command-line options.
)";

// Returns the exit status as well as printing, so that callers can leave with "return Fail(...)".
int Fail(const std::string& message) {
  std::fprintf(stderr, "brickvolley-server: %s\n", message.c_str());
  return 2;
}

// Currencies other than gold are held in hundredths: 1205 gives 1205 / 100 = 12 and 1205 % 100 =
// 5, printed as "12.05" because the remainder is padded to two digits. Gold is a whole count and
// is printed undivided.
std::string Money(const server::PendingWithdrawal& w) {
  if (w.currency == "gold") return std::to_string(w.amount) + " gold";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(w.amount / 100),
                static_cast<long long>(w.amount % 100));
  return buf;
}

// "admin reports key=value ...": the stored reports as JSON lines.
int ListReports(server::Database& db, const std::vector<std::string>& args) {
  server::ReportQuery q;
  // Starts at 1 because args[0] is the word "reports" itself. A filter given twice keeps its last
  // value.
  for (size_t i = 1; i < args.size(); ++i) {
    // Without a '=' the whole word becomes the key and the value is empty, so a bare "limit"
    // reaches std::stoi("") and is refused by the catch below.
    auto eq = args[i].find('=');
    std::string key = args[i].substr(0, eq), value = eq == std::string::npos ? "" : args[i].substr(eq + 1);
    try {
      if (key == "kind" && (value == "event" || value == "login" || value == "error"))
        q.kind = value;
      else if (key == "device" && !value.empty())
        q.device = value;
      else if (key == "since")
        q.sinceMs = std::stoll(value);
      else if (key == "limit")
        q.limit = std::stoi(value);
      else
        return Fail("admin reports: bad filter " + args[i] + " (kind=event|login|error, device=ID, since=MS, limit=N)");
    } catch (const std::exception&) {
      // Reached both for text that does not start with a number and for one out of range, such as
      // limit=99999999999, which does not fit an int.
      return Fail("admin reports: " + args[i] + " needs a number");
    }
  }
  for (const auto& r : server::ReportAdmin(db).List(q)) {
    nlohmann::ordered_json line{{"id", r.id}, {"kind", r.kind}, {"device", r.device},
                                {"receivedAt", r.receivedAt}, {"body", r.body}};
    // Indent -1 keeps each report on one line, as line breaks inside strings are escaped. With the
    // replace handler, bytes that are not UTF-8 come out as a replacement character; the default
    // handler would throw and cut the listing short.
    std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  }
  return 0;
}

int Admin(server::Database& db, const std::vector<std::string>& args, const server::Settings& settings) {
  server::WithdrawalAdmin admin(db);
  // Tested before the other commands because it takes a variable number of words. The rest demand
  // an exact count, and anything unmatched falls through to the usage text and status 2.
  if (!args.empty() && args[0] == "reports") return ListReports(db, args);
  if (args.size() == 1 && args[0] == "purge-reports") {
    // An empty cutoff means nothing is to be purged: Purge is not called and the count printed is
    // 0.
    auto cutoff = server::RetentionCutoff(settings.reportRetentionDays, server::SystemMs());
    std::int64_t n = cutoff ? server::ReportAdmin(db).Purge(*cutoff) : 0;
    std::printf("%lld reports deleted (retention %d days)\n", static_cast<long long>(n), settings.reportRetentionDays);
    return 0;
  }
  if (args.size() == 1 && args[0] == "list") {
    // Payout details go to the operator's terminal only, never to the log.
    auto pending = admin.ListPending();
    std::printf("%-36s  %8s  %-16s  %-20s  %s\n", "order", "user", "amount", "created (ms)", "payee");
    for (const auto& w : pending)
      std::printf("%-36s  %8lld  %-16s  %-20lld  %s / %s / %s\n", w.orderId.c_str(), static_cast<long long>(w.userId),
                  Money(w).c_str(), static_cast<long long>(w.createdAt), w.realName.c_str(), w.account.c_str(),
                  w.phone.c_str());
    std::printf("%zu pending\n", pending.size());
    return 0;
  }
  if (args.size() == 2 && (args[0] == "pay" || args[0] == "reject")) {
    // Both calls return an error text on failure and nothing on success, so the confirmation and
    // the log entry are reached only once the change went through.
    auto err = args[0] == "pay" ? admin.MarkPaid(args[1]) : admin.Reject(args[1]);
    if (err) return Fail(*err);
    std::printf("%s %s\n", args[1].c_str(), args[0] == "pay" ? "paid" : "rejected and refunded");
    server::ServerLog::Info(args[0] == "pay" ? "withdrawal_paid" : "withdrawal_rejected", {{"order", args[1]}});
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  server::Settings settings;
  std::vector<std::string> positional;
  std::string configFile;
  if (const char* c = std::getenv("BV_SERVER_CONFIG")) configFile = c;
  std::vector<std::pair<std::string, std::string>> overrides;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Consumes the following argument by advancing the loop's own i, so the value is not parsed
    // again as an option. It yields nothing when the option is the last word.
    auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      (void)name;
      return std::string(argv[++i]);
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--config" || a == "--host" || a == "--port" || a == "--database" || a == "--set") {
      auto v = value(a.c_str());
      if (!v) return Fail(a + " needs a value");
      if (a == "--config") configFile = *v;
      else if (a == "--set") {
        auto eq = v->find('=');
        if (eq == std::string::npos) return Fail("--set needs KEY=VALUE");
        // Splits at the first '=' only, so a value may itself contain '='. The pairs wait in
        // overrides until the file and the environment have been applied.
        overrides.emplace_back(v->substr(0, eq), v->substr(eq + 1));
      } else overrides.emplace_back(a.substr(2), *v);
    } else if (!a.empty() && a[0] == '-') {
      return Fail("unknown option " + a + " (see --help)");
    } else {
      positional.push_back(a);
    }
  }
  // Set before any source is read, so that the file, the environment or an option can still
  // replace these paths.
  settings.wheelPrizes = std::string(BV_DEFAULT_ASSETS_DIR) + "/other_configuration.json";
  settings.configFile = std::string(BV_DEFAULT_ASSETS_DIR) + "/Configs/GameConfig/GameConfig.json";
  if (!configFile.empty())
    if (auto err = server::LoadSettingsFile(settings, configFile)) return Fail(*err);
  if (auto err = server::LoadSettingsEnv(settings, environ)) return Fail(*err);
  for (const auto& [k, v] : overrides)
    if (auto err = server::ApplySetting(settings, k, v)) return Fail(*err);
  if (!server::ServerLog::SetLevel(settings.logLevel)) return Fail("log_level must be debug, info, warning or error");

  bool admin = !positional.empty() && positional[0] == "admin";
  if (!positional.empty() && !admin) return Fail("unknown command " + positional[0] + " (see --help)");

  // Signals are taken by one thread with sigwait, so the threads started
  // from here on (the database's too) never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Skipped for admin commands: they have no thread waiting for signals, so Ctrl-C must keep its
  // default effect of ending the process.
  if (!admin) pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A write to a connection the client has closed then fails with an error instead of killing the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  server::ConfigureSqliteForServer();
  std::unique_ptr<server::Database> db;
  try {
    db = server::OpenDatabase(settings.database, settings.dbPoolSize);
    db->Migrate();
  } catch (const std::exception& e) {
    return Fail(std::string("database: ") + e.what());
  }
  if (admin) {
    try {
      // Drops the leading "admin", so args[0] in Admin is the subcommand.
      return Admin(*db, std::vector<std::string>(positional.begin() + 1, positional.end()), settings);
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
  }


  try {
    auto prizes = server::LoadWheelPrizes(settings.wheelPrizes);
    server::Economy economy(*db, settings.economy, prizes);
    economy.SetReportRetentionDays(settings.reportRetentionDays);
    server::RewardServer http(settings, *db, economy);
    // The port actually bound, which differs from settings.port when that is 0; the port file and
    // the log entry use this one.
    int port = http.Bind();
    if (port < 0) return Fail("cannot listen on " + settings.host + ":" + std::to_string(settings.port));
    if (!settings.portFile.empty()) {
      // Written under a temporary name and then renamed, so a reader of the port file never finds
      // it half written. The unnamed stream closes at the end of its statement, before the rename.
      std::string tmp = settings.portFile + ".tmp";
      std::ofstream(tmp) << port << "\n";
      std::rename(tmp.c_str(), settings.portFile.c_str());
    }
    server::ServerLog::Info("listening", {{"host", settings.host},
                                          {"port", port},
                                          {"tls", http.tls()},
                                          {"database", db->Kind()},
                                          {"threads", settings.threads}});
    // Started only after the bind succeeded, so the early return above leaves no thread to join. A
    // signal that came during start-up stays pending while blocked, and sigwait picks it up here.
    std::thread waiter([&] {
      int sig = 0;
      sigwait(&stopSignals, &sig);
      server::ServerLog::Info("stopping", {{"signal", sig == SIGTERM ? "SIGTERM" : "SIGINT"}});
      http.Stop();
    });
    bool ok = http.Run();
    // Run() returns once in-flight requests (and their transactions) are done.
    if (!ok) {
      // Not stopped by a signal: wake the waiter so it can be joined.
      pthread_kill(waiter.native_handle(), SIGTERM);
    }
    // Needed on both outcomes: destroying a std::thread that is still joinable terminates the
    // process, and the lambda uses http and stopSignals by reference.
    waiter.join();
    server::ServerLog::Info("stopped", {});
    return 0;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
