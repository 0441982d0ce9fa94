#include "server/http_server.h"

#include <httplib.h>
#include <sys/socket.h>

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

std::int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Per-request context for the access log, set on the worker thread that runs
// the request.
struct RequestContext {
  std::chrono::steady_clock::time_point start;
  std::string ref;
  std::int64_t user = 0;
  bool active = false;  // false for requests refused before routing (bad request line)
};
thread_local RequestContext t_ctx;

std::string NewRef() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(rng()));
  return buf;
}

void Refuse(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  nlohmann::json body = {{"error", message}};
  res.set_content(body.dump(), "application/json");
}

bool SafeVersionToken(const std::string& v) {
  if (v.empty() || v.size() > 32 || v[0] == '.') return false;
  for (char c : v)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

std::optional<std::string> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const std::set<std::string>& RewardPaths() {
  static const std::set<std::string> paths(std::begin(protocol::kRequestPaths), std::end(protocol::kRequestPaths));
  return paths;
}

}  // namespace

void Metrics::Observe(const std::string& route, int status, double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++requests_[{route, status}];
  Histogram& h = latency_[route];
  for (size_t i = 0; i < std::size(kBuckets); ++i)
    if (seconds <= kBuckets[i]) ++h.counts[i];
  ++h.total;
  h.sum += seconds;
}

std::string Metrics::Render(std::int64_t inFlight, bool dbHealthy) const {
  std::ostringstream out;
  std::lock_guard<std::mutex> lock(mutex_);
  out << "# HELP bv_requests_total Requests answered, by route and status.\n# TYPE bv_requests_total counter\n";
  for (const auto& [key, n] : requests_)
    out << "bv_requests_total{route=\"" << key.first << "\",status=\"" << key.second << "\"} " << n << "\n";
  out << "# HELP bv_request_duration_seconds Time to answer a request.\n"
         "# TYPE bv_request_duration_seconds histogram\n";
  for (const auto& [route, h] : latency_) {
    for (size_t i = 0; i < std::size(kBuckets); ++i)
      out << "bv_request_duration_seconds_bucket{route=\"" << route << "\",le=\"" << kBuckets[i] << "\"} "
          << h.counts[i] << "\n";
    out << "bv_request_duration_seconds_bucket{route=\"" << route << "\",le=\"+Inf\"} " << h.total << "\n";
    out << "bv_request_duration_seconds_sum{route=\"" << route << "\"} " << h.sum << "\n";
    out << "bv_request_duration_seconds_count{route=\"" << route << "\"} " << h.total << "\n";
  }
  out << "# TYPE bv_rate_limited_total counter\nbv_rate_limited_total " << rateLimited_.load() << "\n";
  out << "# TYPE bv_db_errors_total counter\nbv_db_errors_total " << dbErrors_.load() << "\n";
  out << "# TYPE bv_requests_in_flight gauge\nbv_requests_in_flight " << inFlight << "\n";
  out << "# TYPE bv_database_up gauge\nbv_database_up " << (dbHealthy ? 1 : 0) << "\n";
  return out.str();
}

RewardServer::RewardServer(const Settings& settings, Database& db, Economy& economy)
    : settings_(settings), db_(db), economy_(economy), limiter_(settings.ratePerSecond, settings.rateBurst),
      addressLimiter_(settings.addressRatePerSecond, settings.addressRateBurst) {
  if (!settings_.tlsCert.empty() || !settings_.tlsKey.empty()) {
    auto ssl = std::make_unique<httplib::SSLServer>(settings_.tlsCert.c_str(), settings_.tlsKey.c_str());
    if (!ssl->is_valid()) throw std::runtime_error("cannot load TLS certificate or key");
    http_ = std::move(ssl);
    tls_ = true;
  } else {
    http_ = std::make_unique<httplib::Server>();
  }
  int threads = std::max(1, settings_.threads);
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  http_->set_payload_max_length(std::max(settings_.maxBody, settings_.maxErrorBody));
  http_->set_read_timeout(5, 0);
  http_->set_write_timeout(5, 0);
  http_->set_keep_alive_timeout(std::max(1, settings_.keepAliveSeconds));
  // Headers and body go out in separate writes; without this, Nagle and
  // delayed ACKs add 40 ms to every keep-alive reply.
  http_->set_tcp_nodelay(true);
  http_->set_keep_alive_max_count(100);
  // The library's default also sets SO_REUSEPORT, which would let a second
  // server bind the same port unnoticed; only SO_REUSEADDR here. The socket
  // is remembered so Bind() can widen the library's small listen backlog.
  http_->set_socket_options([this](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listenSocket_ = sock;
  });
  Routes();
}

RewardServer::~RewardServer() = default;

std::string RewardServer::RouteOf(const std::string& path) {
  std::string p = path.size() > 1 ? path.substr(1) : path;
  if (RewardPaths().count(p) || p == "report/event" || p == "report/login" || p == "MusicError" || p == "config" ||
      p == "healthz" || p == "metrics")
    return p;
  return "other";  // unknown paths share one label so they cannot blow up the metrics
}

void RewardServer::Routes() {
  http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    t_ctx = RequestContext{std::chrono::steady_clock::now(), NewRef(), 0, true};
    ++inFlight_;
    res.set_header("X-Request-Id", t_ctx.ref);
    if (req.path == "/healthz" || req.path == "/metrics") return httplib::Server::HandlerResponse::Unhandled;
    // Behind the reverse proxy every peer is the proxy; only then is its
    // X-Real-IP header believed.
    std::string addr = req.remote_addr;
    if (!settings_.trustedProxy.empty() && addr == settings_.trustedProxy && req.has_header("X-Real-IP"))
      addr = req.get_header_value("X-Real-IP");
    std::string device = req.get_header_value("deviceudid");
    std::int64_t now = MonotonicMs();
    bool allowed = addressLimiter_.Allow(addr, now) && limiter_.Allow(device.empty() ? "addr:" + addr : device, now);
    if (!allowed) {
      metrics_.CountRateLimited();
      Refuse(res, 429, "too many requests");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    double seconds = 0;
    if (t_ctx.active) {
      --inFlight_;
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t_ctx.start).count();
    } else {
      t_ctx = RequestContext{std::chrono::steady_clock::now(), NewRef(), 0, false};
    }
    t_ctx.active = false;
    std::string route = RouteOf(req.path);
    metrics_.Observe(route, res.status, seconds);
    nlohmann::ordered_json f = {{"method", req.method}, {"route", route}, {"status", res.status},
                                {"ms", std::llround(seconds * 1e6) / 1000.0}, {"ref", t_ctx.ref}};
    if (t_ctx.user) f["user"] = t_ctx.user;
    ServerLog::Write(res.status >= 500 ? LogLevel::Error : LogLevel::Info, "request", std::move(f));
  });

  for (const char* p : protocol::kRequestPaths) {
    std::string path = p;
    http_->Post("/" + path, [this, path](const httplib::Request& req, httplib::Response& res) {
      HandleReward(path, req, res);
    });
  }
  http_->Post("/report/event", [this](const httplib::Request& q, httplib::Response& r) { HandleReport("event", q, r); });
  http_->Post("/report/login", [this](const httplib::Request& q, httplib::Response& r) { HandleReport("login", q, r); });
  http_->Post("/MusicError", [this](const httplib::Request& q, httplib::Response& r) { HandleReport("error", q, r); });
  http_->Get("/config", [this](const httplib::Request& q, httplib::Response& r) { HandleConfig(q, r); });
  http_->Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
    bool ok = db_.Healthy();
    res.status = ok ? 200 : 503;
    res.set_content(ok ? "ok\n" : "database unavailable\n", "text/plain");
  });
  http_->Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(metrics_.Render(inFlight_.load(), db_.Healthy()), "text/plain; version=0.0.4");
  });
  // Anything else: a known path with the wrong method is 405, the rest 404.
  auto fallback = [](const httplib::Request& req, httplib::Response& res) {
    std::string p = req.path.size() > 1 ? req.path.substr(1) : "";
    bool known = RewardPaths().count(p) || p == "report/event" || p == "report/login" || p == "MusicError" ||
                 p == "config" || p == "healthz" || p == "metrics";
    Refuse(res, known ? 405 : 404, known ? "method not allowed" : "unknown path");
  };
  http_->Get(".*", fallback);
  http_->Post(".*", fallback);
  http_->Put(".*", fallback);
  http_->Delete(".*", fallback);
  http_->Patch(".*", fallback);
}

void RewardServer::HandleReward(const std::string& path, const httplib::Request& req, httplib::Response& res) {
  if (req.body.size() > settings_.maxBody) return Refuse(res, 413, "body too large");
  auto body = nlohmann::json::parse(req.body, nullptr, /*allow_exceptions=*/false);
  if (body.is_discarded()) return Refuse(res, 400, "body is not valid JSON");
  std::unique_ptr<CGBase> request = protocol::MakeRequest(path);
  try {
    request->ReadBody(body);
  } catch (const wire::MemberError& e) {
    return Refuse(res, 400, e.what());
  }
  t_ctx.user = request->userID;
  Caller caller{req.get_header_value("deviceudid"), req.get_header_value("gamePackage"), t_ctx.ref};
  try {
    std::string reply = economy_.Handle(*request, caller);
    res.status = 200;
    res.set_content(reply, reply.rfind("TIPS", 0) == 0 ? "text/plain; charset=utf-8" : "application/json");
  } catch (const HttpError& e) {
    Refuse(res, e.status, e.what());
  } catch (const DbError& e) {
    metrics_.CountDbError();
    ServerLog::Error("database", {{"route", path}, {"ref", t_ctx.ref}, {"error", e.what()}});
    Refuse(res, 503, "storage unavailable");
  } catch (const std::exception& e) {
    ServerLog::Error("handler", {{"route", path}, {"ref", t_ctx.ref}, {"error", e.what()}});
    Refuse(res, 500, "internal error");
  }
}

void RewardServer::HandleReport(const std::string& kind, const httplib::Request& req, httplib::Response& res) {
  std::size_t limit = kind == "error" ? settings_.maxErrorBody : settings_.maxBody;
  if (req.body.size() > limit) return Refuse(res, 413, "body too large");
  std::string text;
  if (kind == "error") {
    auto payload = DecodeErrorFrame(req.body);
    if (!payload) return Refuse(res, 400, "malformed error report frame");
    text = CleanText(*payload);
  } else {
    text = CleanText(req.body);
  }
  try {
    economy_.StoreReport(kind, req.get_header_value("deviceudid"), text);
    res.status = 200;
  } catch (const DbError& e) {
    metrics_.CountDbError();
    ServerLog::Error("database", {{"route", kind}, {"ref", t_ctx.ref}, {"error", e.what()}});
    Refuse(res, 503, "storage unavailable");
  }
}

void RewardServer::HandleConfig(const httplib::Request& req, httplib::Response& res) {
  std::string version = req.has_param("version") ? req.get_param_value("version") : req.get_param_value("v");
  std::optional<std::string> doc;
  // The version only picks a file name from a strict alphabet; it never
  // reaches the file system as a path.
  if (!settings_.configDir.empty() && SafeVersionToken(version))
    doc = ReadFile(std::filesystem::path(settings_.configDir) / (version + ".json"));
  if (!doc && !settings_.configFile.empty()) doc = ReadFile(settings_.configFile);
  if (!doc) return Refuse(res, 404, "no configuration document");
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  res.set_content(*doc, "application/json");
}

int RewardServer::Bind() {
  int port = settings_.port == 0 ? http_->bind_to_any_port(settings_.host.c_str())
                                 : (http_->bind_to_port(settings_.host.c_str(), settings_.port) ? settings_.port : -1);
  // A backlog of a handful drops connection attempts under bursts; calling
  // listen() again on a listening socket only changes its backlog.
  if (port > 0 && listenSocket_ >= 0) ::listen(listenSocket_, 1024);
  return port;
}

bool RewardServer::Run() { return http_->listen_after_bind(); }

void RewardServer::Stop() { http_->stop(); }

}  // namespace server
