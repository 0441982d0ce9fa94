/*
 * Answers the game's HTTP requests: the loop passes each one to Handle, which applies the rate
 * limits, finds the route and gives the handler a reply callback. That callback is the one way
 * out, and it adds the reference header, counts the request and logs it before the loop sends the
 * answer. Reward requests are first tried against a read snapshot on the loop thread and go to the
 * database writer only if they must write; reports and health checks go straight to the writer.
 * Replies may therefore come from another thread after Handle has returned, so callbacks keep
 * copies or shared pointers instead of references to the request.
 */
#include "server/http_server.h"

#include <openssl/crypto.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "server/log.h"
#include "server/report_frame.h"

namespace server {
namespace {

// The steady clock keeps the rate limiters' time from jumping when the wall clock is set.
std::int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Sixteen hex digits.
std::string NewRef() {
  // One generator per thread, seeded on its first use, so making a reference takes no lock.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t v = rng();
  std::string out(16, '0');
  // Fills from the last digit backwards, four bits at a time: 0x1f puts 'f' at index 15 and '1' at
  // 14, and the rest stay '0'.
  for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = kHex[v & 15];
  return out;
}

// The message goes through the JSON library, so quotes or backslashes in an exception's text
// cannot break the body.
HttpResponse Refusal(int status, const std::string& message) {
  HttpResponse res;
  res.status = status;
  res.contentType = "application/json";
  res.body = nlohmann::json({{"error", message}}).dump();
  return res;
}

HttpResponse Text(std::string body, const char* type) {
  HttpResponse res;
  res.body = std::move(body);
  res.contentType = type;
  return res;
}

// With no slash allowed and no leading dot, the token cannot leave the configuration directory:
// "1.2.0" passes, "../x" fails on its first character. The cast matters because isalnum is
// undefined for negative char values.
bool SafeVersionToken(const std::string& v) {
  if (v.empty() || v.size() > 32 || v[0] == '.') return false;
  for (char c : v)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

// The install secret is the game's own random text: printable, of a sane
// length. Anything else is refused before it reaches the hash.
bool PlausibleSecret(const std::string& s) {
  // The range test below refuses spaces, control characters and bytes above 127, whether char is
  // signed (they are negative, so below ' ') or unsigned (above '~').
  if (s.size() < 16 || s.size() > 128) return false;
  for (char c : s)
    if (c <= ' ' || c > '~') return false;
  return true;
}

// Gives nullopt only when the file cannot be opened; an empty file gives an empty string.
std::optional<std::string> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Names are kept without the leading slash, so callers strip it from the path first. The set is
// built once, on first use, and only read afterwards.
const std::set<std::string>& RewardPaths() {
  static const std::set<std::string> paths(std::begin(protocol::kRequestPaths), std::end(protocol::kRequestPaths));
  return paths;
}

// What the access log and the metrics need about one request.
struct Exchange {
  // Set when Handle creates the Exchange, so the measured time covers handling and waiting for the
  // writer, not receiving the request.
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::string ref = NewRef();
  std::string method, route;
  std::int64_t user = 0;
};

// On reaching this count the whole cache is emptied; there is no eviction of single entries.
constexpr std::size_t kConfigCacheEntries = 64;

}  // namespace

// Ids start at 1, so the 0 in a thread's fresh cache matches no object. They are never reused,
// whereas a new Metrics could get the address of a destroyed one and be mistaken for it.
Metrics::Metrics() : id_([] {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}()) {}

// Finds the calling thread's shard, taking the shared lock only when its cached owner is another
// object. The cached pointer stays good while the map grows because the map holds the shards by
// unique_ptr. A thread that alternates between two Metrics objects misses the cache each time but
// finds its old shard again.
Metrics::Shard& Metrics::Local() {
  struct Cached {
    std::uint64_t owner = 0;
    Shard* shard = nullptr;
  };
  thread_local Cached cached;
  if (cached.owner == id_) return *cached.shard;
  std::lock_guard<std::mutex> lock(shardsMutex_);
  auto& shard = shards_[std::this_thread::get_id()];
  if (!shard) shard = std::make_unique<Shard>();
  cached = {id_, shard.get()};
  return *shard;
}

// The shard belongs to the calling thread, so its mutex is normally contended only by Render.
// Buckets are cumulative, as Prometheus expects: with bounds 0.1 and 1, a request of 0.3 s raises
// only the second, while one of 0.05 s raises both. The total doubles as the +Inf bucket.
void Metrics::Observe(const std::string& route, int status, double seconds) {
  Shard& shard = Local();
  std::lock_guard<std::mutex> lock(shard.mutex);
  ++shard.requests[{route, status}];
  Histogram& h = shard.latency[route];
  for (size_t i = 0; i < std::size(kBuckets); ++i)
    if (seconds <= kBuckets[i]) ++h.counts[i];
  ++h.total;
  h.sum += seconds;
}

// Merges the shards into local maps under the locks, then formats with none held. The map lock is
// taken before a shard lock; Observe has released the map lock by the time it takes its shard's,
// so the two cannot deadlock. Shards are read one after another, so the sums are not of one exact
// instant.
std::string Metrics::Render() const {
  std::map<std::pair<std::string, int>, std::uint64_t> requests;
  std::map<std::string, Histogram> latency;
  {
    std::lock_guard<std::mutex> lock(shardsMutex_);
    for (const auto& [_, shard] : shards_) {
      std::lock_guard<std::mutex> shardLock(shard->mutex);
      for (const auto& [key, n] : shard->requests) requests[key] += n;
      for (const auto& [route, h] : shard->latency) {
        Histogram& sum = latency[route];
        for (size_t i = 0; i < std::size(kBuckets); ++i) sum.counts[i] += h.counts[i];
        sum.total += h.total;
        sum.sum += h.sum;
      }
    }
  }
  std::ostringstream out;
  out << "# HELP bv_requests_total Requests answered, by route and status.\n# TYPE bv_requests_total counter\n";
  for (const auto& [key, n] : requests)
    out << "bv_requests_total{route=\"" << key.first << "\",status=\"" << key.second << "\"} " << n << "\n";
  out << "# HELP bv_request_duration_seconds Time to answer a request.\n"
         "# TYPE bv_request_duration_seconds histogram\n";
  // The counts are already cumulative from Observe and must not be added up again here.
  for (const auto& [route, h] : latency) {
    for (size_t i = 0; i < std::size(kBuckets); ++i)
      out << "bv_request_duration_seconds_bucket{route=\"" << route << "\",le=\"" << kBuckets[i] << "\"} "
          << h.counts[i] << "\n";
    out << "bv_request_duration_seconds_bucket{route=\"" << route << "\",le=\"+Inf\"} " << h.total << "\n";
    out << "bv_request_duration_seconds_sum{route=\"" << route << "\"} " << h.sum << "\n";
    out << "bv_request_duration_seconds_count{route=\"" << route << "\"} " << h.total << "\n";
  }
  out << "# TYPE bv_rate_limited_total counter\nbv_rate_limited_total " << rateLimited_.load() << "\n";
  out << "# TYPE bv_db_errors_total counter\nbv_db_errors_total " << dbErrors_.load() << "\n";
  return out.str();
}

RewardServer::RewardServer(const Settings& settings, Database& db, Economy& economy)
    : settings_(settings), db_(db), economy_(economy), limiter_(settings.ratePerSecond, settings.rateBurst),
      addressLimiter_(settings.addressRatePerSecond, settings.addressRateBurst),
      reportLimiter_(settings.reportRatePerSecond, settings.reportRateBurst) {
  HttpLimits limits;
  limits.threads = std::max(1, settings_.threads);
  limits.maxHeaderBytes = settings_.maxHeaderBytes;
  limits.maxHeaders = settings_.maxHeaders;
  // The loop needs the largest limit of any route; BodyLimit then narrows it per path. With 64 KB
  // for normal bodies and 256 KB for error reports, the loop gets 256 KB while /config stays at 64
  // KB.
  limits.maxBody = std::max(settings_.maxBody, settings_.maxErrorBody);
  limits.headerTimeout = settings_.headerTimeout;
  limits.bodyTimeout = settings_.bodyTimeout;
  limits.writeTimeout = settings_.writeTimeout;
  // A setting of 0 or less still gives one second of keep-alive.
  limits.idleTimeout = std::max(1, settings_.keepAliveSeconds);
  limits.handshakeTimeout = settings_.tlsHandshakeTimeout;
  limits.maxConnectionsPerAddress = settings_.maxConnectionsPerAddress;
  limits.maxConnections = settings_.maxConnections;
  limits.unlimitedAddress = settings_.trustedProxy;
  limits.tlsCert = settings_.tlsCert;
  limits.tlsKey = settings_.tlsKey;
  loop_ = std::make_unique<HttpLoop>(
      limits, [this](HttpRequest& req, HttpLoop::Reply reply) { Handle(req, std::move(reply)); },
      [this](const std::string& path) { return BodyLimit(path); });

  for (const char* p : protocol::kRequestPaths) {
    std::string path = p;
    // Answered by HandleReward straight from Handle (it also names the user
    // for the log); the entry marks the path and method as known.
    AddRoute("POST", "/" + path, [](const HttpRequest&, Reply) {});
  }
  // The first argument is the report's kind: it is stored with the report, and "error" also
  // selects the larger limit and the frame decoding.
  AddRoute("POST", "/report/event", [this](const HttpRequest& q, Reply r) { HandleReport("event", q, std::move(r)); });
  AddRoute("POST", "/report/login", [this](const HttpRequest& q, Reply r) { HandleReport("login", q, std::move(r)); });
  AddRoute("POST", "/MusicError", [this](const HttpRequest& q, Reply r) { HandleReport("error", q, std::move(r)); });
  AddRoute("GET", "/config", [this](const HttpRequest& q, Reply r) { HandleConfig(q, std::move(r)); });
  AddRoute("GET", "/healthz", [this](const HttpRequest&, Reply r) { HandleHealth(std::move(r)); });
  AddRoute(
      "GET", "/metrics",
      [this](const HttpRequest&, Reply r) { r(Text(RenderMetrics(), "text/plain; version=0.0.4")); },
      /*operatorOnly=*/true);
}

RewardServer::~RewardServer() = default;

// A second call with the same path and method replaces the first. The constructor fills the table
// before the loop runs, and the request code reads it without a lock, so routes must not be added
// while serving.
void RewardServer::AddRoute(const std::string& method, const std::string& path, Route route, bool operatorOnly) {
  routes_[path][method] = Entry{std::move(route), operatorOnly};
}

// The label drops the leading slash: "/report/event" becomes "report/event". It depends on the
// path alone, so a wrong method on a known path still counts under that route.
std::string RewardServer::RouteOf(const std::string& path) const {
  // Unknown paths share one label so they cannot blow up the metrics.
  return routes_.count(path) ? path.substr(1) : "other";
}

std::size_t RewardServer::BodyLimit(const std::string& path) const {
  return path == "/MusicError" ? settings_.maxErrorBody : settings_.maxBody;
}

// The operator listener is enough by itself; elsewhere a bearer token is needed, and with none
// configured that way is closed. Sizes are compared first because CRYPTO_memcmp reads the same
// number of bytes from both. It takes equal time wherever the strings differ, so timing does not
// show how much of the token matched.
bool RewardServer::OperatorAllowed(const HttpRequest& req) const {
  if (req.operatorListener) return true;
  if (settings_.operatorToken.empty()) return false;
  const std::string expected = "Bearer " + settings_.operatorToken;
  std::string given = req.Header("Authorization");
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

namespace {

// Whether `origin` is one of the comma-separated origins of the setting.
bool CorsAllows(const std::string& origins, const std::string& origin) {
  if (origin.empty()) return false;
  size_t at = 0;
  // For "a, b" the first item is [0,1); the second, [2,4), is trimmed to [3,4). The end then sets
  // `at` to 5, past the size of 4, and the loop stops. The match is exact, including case.
  while (at <= origins.size()) {
    size_t comma = origins.find(',', at);
    if (comma == std::string::npos) comma = origins.size();
    size_t b = at, e = comma;
    while (b < e && std::isspace(static_cast<unsigned char>(origins[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(origins[e - 1]))) --e;
    if (origins.compare(b, e - b, origin) == 0 && e > b) return true;
    at = comma + 1;
  }
  return false;
}

// What the game sends besides the body (its sender and the error reporter).
constexpr const char* kCorsHeaders = "Content-Type, gamePackage, deviceudid, installsecret";

}  // namespace

// The order of checks decides the answer: rate limit (429), unknown path (404), preflight (204),
// wrong method (405), operator access (403), then the handler. Each way out must call `finish`
// exactly once, or the client gets no answer and the in-flight gauge stays raised.
void RewardServer::Handle(HttpRequest& req, HttpLoop::Reply reply) {
  auto ex = std::make_shared<Exchange>();
  ex->method = req.method;
  ex->route = RouteOf(req.path);
  req.ref = ex->ref;
  ++inFlight_;
  // A page of a listed origin may read the answers (the web build); the
  // browser refuses them to every other page.
  std::string corsOrigin;
  if (!settings_.corsOrigins.empty()) {
    std::string origin = req.Header("Origin");
    if (CorsAllows(settings_.corsOrigins, origin)) corsOrigin = std::move(origin);
  }
  // Every answer goes through here: reference header, metrics, access log.
  Reply finish = [this, ex, corsOrigin, reply = std::move(reply)](HttpResponse res) {
    // Undoes the increment made on entry to Handle, on whichever thread the answer comes from.
    --inFlight_;
    res.headers.emplace_back("X-Request-Id", ex->ref);
    if (!corsOrigin.empty()) {
      res.headers.emplace_back("Access-Control-Allow-Origin", corsOrigin);
      res.headers.emplace_back("Access-Control-Expose-Headers", "X-Request-Id");
    }
    // Sent even when this origin is not listed, because the answer still depends on it: a shared
    // cache could otherwise give a listed page a copy without the allow header.
    if (!settings_.corsOrigins.empty()) res.headers.emplace_back("Vary", "Origin");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - ex->start).count();
    metrics_.Observe(ex->route, res.status, seconds);
    LogLevel level = res.status >= 500 ? LogLevel::Error : LogLevel::Info;
    // With the level switched off the log object is never built; the metrics are already counted
    // by then.
    if (!ServerLog::Enabled(level)) return reply(std::move(res));
    // Rounds to whole microseconds and shows milliseconds: 0.0123456 s becomes 12346, logged as
    // 12.346.
    nlohmann::ordered_json f = {{"method", ex->method}, {"route", ex->route}, {"status", res.status},
                                {"ms", std::llround(seconds * 1e6) / 1000.0}, {"ref", ex->ref}};
    // 0 means no user was read, as for reports or a body that failed to parse, and the field is
    // left out.
    if (ex->user) f["user"] = ex->user;
    ServerLog::Write(level, "request", std::move(f));
    reply(std::move(res));
  };

  // Looking up path and method separately keeps an unknown path (404) apart from a known path with
  // another method (405, `entry` null).
  auto byPath = routes_.find(req.path);
  const Entry* entry = nullptr;
  if (byPath != routes_.end()) {
    auto m = byPath->second.find(req.method);
    if (m != byPath->second.end()) entry = &m->second;
  }
  // A wrong method leaves `entry` null, so a POST to /metrics is not exempt: it is rate limited
  // and then answered 405.
  bool operatorRoute = entry && entry->operatorOnly;
  if (!operatorRoute && req.path != "/healthz") {
    // Behind the reverse proxy every peer is the proxy; only then is its
    // X-Real-IP header believed.
    std::string addr = req.remoteAddr;
    if (!settings_.trustedProxy.empty() && addr == settings_.trustedProxy && req.HasHeader("X-Real-IP"))
      addr = req.Header("X-Real-IP");
    std::int64_t now = MonotonicMs();
    bool allowed;
    if (req.path == "/report/event" || req.path == "/report/login" || req.path == "/MusicError") {
      // Reports carry no device id: one generous budget per address, so the
      // players behind one carrier address do not lose theirs.
      allowed = reportLimiter_.Allow(addr, now);
    } else {
      std::string device = req.Header("deviceudid");
      // The address is asked first, and if it is refused the device limiter is not asked at all.
      // Without a device header the address is the key; its "addr:" prefix keeps it apart from a
      // device id that looks like a bare address.
      allowed = addressLimiter_.Allow(addr, now) && limiter_.Allow(device.empty() ? "addr:" + addr : device, now);
    }
    if (!allowed) {
      metrics_.CountRateLimited();
      return finish(Refusal(429, "too many requests"));
    }
  }
  // Comes after the limiters, so requests for unknown paths use up the caller's budget too.
  if (byPath == routes_.end()) return finish(Refusal(404, "unknown path"));
  // The browser's question before a cross-origin post with the game's headers.
  if (req.method == "OPTIONS" && !corsOrigin.empty() && req.HasHeader("Access-Control-Request-Method")) {
    // `finish` adds the allow-origin header. An OPTIONS request that does not meet the condition
    // falls through to the 405 below, as no route registers that method.
    HttpResponse res;
    res.status = 204;
    res.headers = {{"Access-Control-Allow-Methods", "GET, POST"},
                   {"Access-Control-Allow-Headers", kCorsHeaders},
                   {"Access-Control-Max-Age", "600"}};
    return finish(std::move(res));
  }
  if (!entry) return finish(Refusal(405, "method not allowed"));
  if (operatorRoute && !OperatorAllowed(req)) return finish(Refusal(403, "operator address or token required"));

  // Reward requests name their user for the access log (`ex` lives as long
  // as `finish`).
  if (RewardPaths().count(req.path.substr(1))) return HandleReward(req.path.substr(1), req, ex->user, std::move(finish));
  // Reward paths have returned above, so the empty lambda registered for them is never called; it
  // would drop the reply.
  entry->route(req, std::move(finish));
}

namespace {

// Maps what a handler threw to the answer; nothing has changed for any of
// these.
HttpResponse FromError(std::exception_ptr e, Metrics& metrics, const std::string& route) {
  // Rethrows to sort the exception by type, with std::exception last because it would also catch
  // types derived from it. Only an HttpError's own text reaches the client; the other two are
  // logged in full and answered with a fixed message. `e` must not be null.
  try {
    std::rethrow_exception(e);
  } catch (const HttpError& err) {
    return Refusal(err.status, err.what());
  } catch (const DbError& err) {
    metrics.CountDbError();
    ServerLog::Error("database", {{"route", route}, {"error", err.what()}});
    return Refusal(503, "storage unavailable");
  } catch (const std::exception& err) {
    ServerLog::Error("handler", {{"route", route}, {"error", err.what()}});
    return Refusal(500, "internal error");
  }
}

HttpResponse RewardReply(std::string reply) {
  // rfind with position 0 is a prefix test: "TIPS" further inside the reply does not count.
  const char* type = reply.rfind("TIPS", 0) == 0 ? "text/plain; charset=utf-8" : "application/json";
  return Text(std::move(reply), type);
}

}  // namespace

// Refuses malformed input before touching the database, then tries a read, then a write. `logUser`
// is set as soon as the body is read, so later refusals are logged with the user and earlier ones
// without.
void RewardServer::HandleReward(const std::string& path, const HttpRequest& req, std::int64_t& logUser,
                                Reply reply) {
  // The loop checks the declared length; this measures the body actually received.
  if (req.body.size() > settings_.maxBody) return reply(Refusal(413, "body too large"));
  auto body = nlohmann::json::parse(req.body, nullptr, /*allow_exceptions=*/false);
  if (body.is_discarded()) return reply(Refusal(400, "body is not valid JSON"));
  // Shared because the writer's job may run after this function has returned.
  std::shared_ptr<CGBase> request = protocol::MakeRequest(path);
  try {
    request->ReadBody(body);
  } catch (const wire::MemberError& e) {
    return reply(Refusal(400, e.what()));
  }
  logUser = request->userID;
  std::string secret = req.Header("installsecret");
  if (!secret.empty() && !PlausibleSecret(secret)) return reply(Refusal(400, "malformed installsecret header"));
  Caller caller{req.Header("deviceudid"), req.Header("gamePackage"), req.ref, std::move(secret)};
  // Most requests only read (a repeated login, an offer that is not due):
  // they are answered from a snapshot here, with no write lock and no sync.
  // Work that writes goes to the writer's next group and is answered once
  // that group is durable.
  std::string out;
  // Holds references to locals, so it may only run inside this call. The writer's job below
  // captures its own copies instead.
  auto work = [&] { out = economy_.Handle(*request, caller); };
  try {
    // The reads of one turn of the loop share a snapshot: every request
    // handled in the turn was read before the first took it.
    bool read = db_.HoldsKept() || loop_->AfterThisTurn([this] { db_.EndKept(); }) ? db_.ReadKept(work)
                                                                                  : db_.Read(work);
    // When this is false the attempt is discarded: the writer runs the request again from the
    // start and fills `result`, not `out`.
    if (read) {
      // The snapshot may include a commit that is not synced yet. Waiting for the sequence visible
      // now keeps the client from hearing of something a crash could still undo.
      db_.WhenDurable(db_.VisibleSeq(), [reply = std::move(reply), out = std::move(out)]() mutable {
        reply(RewardReply(std::move(out)));
      });
      return;
    }
  } catch (...) {
    std::exception_ptr e = std::current_exception();
    // A refusal can rest on unsynced data just as an answer can, so it waits too. `path` is
    // captured as a copy because the parameter refers to a temporary in Handle.
    db_.WhenDurable(db_.VisibleSeq(), [this, reply, e, path] { reply(FromError(e, metrics_, path)); });
    return;
  }
  // Carries the text from the job to its completion callback, which reads it only when the
  // exception pointer is null.
  auto result = std::make_shared<std::string>();
  db_.Submit([this, request, caller = std::move(caller), result] { *result = economy_.Handle(*request, caller); },
             [this, result, path, reply](std::exception_ptr e) {
               reply(e ? FromError(e, metrics_, path) : RewardReply(*result));
             });
}

// Checks and cleans the text on the loop thread, so a refused report never reaches the writer. An
// accepted one gets an empty 200 only once the writer's job has completed without error.
void RewardServer::HandleReport(const std::string& kind, const HttpRequest& req, Reply reply) {
  std::size_t limit = kind == "error" ? settings_.maxErrorBody : settings_.maxBody;
  if (req.body.size() > limit) return reply(Refusal(413, "body too large"));
  auto text = std::make_shared<std::string>();
  if (kind == "error") {
    auto payload = DecodeErrorFrame(req.body);
    if (!payload) return reply(Refusal(400, "malformed error report frame"));
    *text = CleanText(*payload);
  } else {
    *text = CleanText(req.body);
  }
  std::string device = req.Header("deviceudid");
  db_.Submit([this, kind, device, text] { economy_.StoreReport(kind, device, *text); },
             [this, kind, reply](std::exception_ptr e) {
               // Errors are logged with the kind, such as "event", as their route, not the request
               // path.
               reply(e ? FromError(e, metrics_, kind) : Text("", "text/plain"));
             });
}

void RewardServer::HandleHealth(Reply reply) {
  // Healthy means a write commits: a full disk or a read-only file fails
  // here, not only an unreachable database.
  db_.Submit(
      [this] {
        // The same row is updated every time, so frequent probes do not grow the table. The probe
        // goes through the writer like other writes, so its answer also waits on them.
        db_.Transact([](DbTransaction& tx) {
          tx.Exec(
              "INSERT INTO health (id, checked_at) VALUES (1, ?) "
              "ON CONFLICT (id) DO UPDATE SET checked_at = excluded.checked_at",
              {SystemMs()});
        });
      },
      [reply](std::exception_ptr e) {
        HttpResponse res = Text(e ? "database unavailable\n" : "ok\n", "text/plain");
        res.status = e ? 503 : 200;
        reply(std::move(res));
      });
}

std::optional<std::string> RewardServer::ConfigDocument(const std::string& file) {
  // Read again whenever the file changed (a new document is served at once);
  // otherwise from memory. A missing file is not remembered.
  struct stat st {};
  // The stamps are taken before the text is read. If the file changes in between, the new text is
  // cached under old stamps and the next call reads it again; the other order could keep old text
  // under new stamps.
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  std::lock_guard<std::mutex> lock(configMutex_);
  auto it = configCache_.find(file);
  // The inode catches a file replaced by rename even if size and time agree. The time is joined
  // into nanoseconds: 5 s and 20 ns give 5000000020.
  if (it != configCache_.end() && it->second.inode == st.st_ino && it->second.size == st.st_size &&
      it->second.mtimeNs == st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec)
    return it->second.text;
  // This may also drop fresh entries, which only costs reading them again. It leaves `it`
  // dangling, so `it` must not be used below.
  if (configCache_.size() >= kConfigCacheEntries) configCache_.clear();
  std::optional<std::string> text = ReadFile(file);
  if (!text) return std::nullopt;
  configCache_[file] = CachedFile{*text, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
  return text;
}

// "version" wins over "v" when both are present. Version 1.2 looks for 1.2.json in the
// configuration directory; if that is missing, or the version is absent or malformed, the general
// file is served, and 404 comes only when that fails too.
void RewardServer::HandleConfig(const HttpRequest& req, Reply reply) {
  std::string version = req.HasParam("version") ? req.Param("version") : req.Param("v");
  std::optional<std::string> doc;
  // The version only picks a file name from a strict alphabet; it never
  // reaches the file system as a path.
  if (!settings_.configDir.empty() && SafeVersionToken(version))
    doc = ConfigDocument((std::filesystem::path(settings_.configDir) / (version + ".json")).string());
  if (!doc && !settings_.configFile.empty()) doc = ConfigDocument(settings_.configFile);
  if (!doc) return reply(Refusal(404, "no configuration document"));
  HttpResponse res = Text(*doc, "application/json");
  // Keeps clients and proxies from storing the document, so a changed file reaches them on their
  // next request.
  res.headers.emplace_back("Cache-Control", "no-store");
  reply(std::move(res));
}

// The in-flight gauge includes the request asking for it, whose `finish` has not run yet, so an
// otherwise idle server shows 1.
std::string RewardServer::RenderMetrics() {
  std::ostringstream out;
  out << metrics_.Render();
  out << "# TYPE bv_requests_in_flight gauge\nbv_requests_in_flight " << inFlight_.load() << "\n";
  out << "# TYPE bv_database_up gauge\nbv_database_up " << (db_.Healthy() ? 1 : 0) << "\n";
  out << "# HELP bv_connections_open Client connections open now.\n# TYPE bv_connections_open gauge\n"
      << "bv_connections_open " << loop_->OpenConnections() << "\n";
  out << "# HELP bv_connections_cut_total Connections cut off for going over a limit, by limit.\n"
         "# TYPE bv_connections_cut_total counter\n";
  // Runs up to kCount, so a reason added before it in the enum is exported without a change here,
  // provided CutName knows it.
  for (int i = 0; i < static_cast<int>(Cut::kCount); ++i)
    out << "bv_connections_cut_total{reason=\"" << CutName(static_cast<Cut>(i)) << "\"} "
        << loop_->CutCount(static_cast<Cut>(i)) << "\n";
  // Taken once so both counters belong together: 300 writes over 100 commits means three writes
  // shared each sync on average.
  GroupStats g = db_.Stats();
  out << "# HELP bv_db_commits_total Durable commits of the writer (one sync each).\n"
         "# TYPE bv_db_commits_total counter\nbv_db_commits_total "
      << g.groups << "\n";
  out << "# HELP bv_db_committed_writes_total Writes made durable by those commits.\n"
         "# TYPE bv_db_committed_writes_total counter\nbv_db_committed_writes_total "
      << g.jobs << "\n";
  return out.str();
}

// Returns the public port, or -1 if either listener fails. A negative operator port setting means
// no operator listener, while 0 lets the system pick one, kept in operatorPort_.
int RewardServer::Bind() {
  int port = loop_->Listen(settings_.host, settings_.port, false);
  if (port > 0 && settings_.operatorPort >= 0) {
    operatorPort_ = loop_->Listen(settings_.operatorHost, settings_.operatorPort, true);
    if (operatorPort_ < 0) return -1;
  }
  return port;
}

// Blocks until Stop is called. Bind must come first, since the listeners are made there.
bool RewardServer::Run() {
  loop_->Run();
  return true;
}

void RewardServer::Stop() { loop_->Stop(); }

}  // namespace server
