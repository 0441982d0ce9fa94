// What the server does with the bytes a client sends to its port: the input
// is written to one connection of a real server (event loop, HTTP parser,
// limits, routes, reward handlers, SQLite) on a loopback port, the sending
// side is closed, and the answer is read until the server closes. The server
// must answer with HTTP responses only, or close, never hang on input that
// has ended, and never fail inside (500: a handler threw what it should
// have refused).
#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "server/db.h"
#include "server/economy.h"
#include "server/http_server.h"
#include "server/log.h"
#include "server/settings.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_server_http: %s\n", what);
    std::abort();
  }
}

// One server for the whole run, on a scratch directory in memory when the
// machine has one (every write is synced to disk otherwise).
struct Served {
  std::filesystem::path dir;
  server::Settings settings;
  std::unique_ptr<server::Database> db;
  std::unique_ptr<server::Economy> economy;
  std::unique_ptr<server::RewardServer> http;
  std::thread thread;
  int port = 0;

  Served() {
    server::ServerLog::SetSink([](const std::string&) {});
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string tmpl = base + "/bv-fuzz-http-XXXXXX";
    Check(mkdtemp(tmpl.data()) != nullptr, "cannot make a scratch directory");
    dir = tmpl;
    std::ofstream(dir / "config.json") << R"({"configs":[{"userLabel":"default","showRedPacket":true}]})";
    settings.host = "127.0.0.1";
    settings.port = 0;
    settings.database = (dir / "server.db").string();
    settings.configFile = (dir / "config.json").string();
    settings.ratePerSecond = 0;
    settings.addressRatePerSecond = 0;
    settings.reportRatePerSecond = 0;
    settings.operatorToken = "fuzz-operator-token";
    settings.threads = 2;
    settings.keepAliveSeconds = 1;
    settings.economy.firstOfferIntervalMs = 0;
    settings.economy.offerIntervalMs = 0;
    db = server::OpenDatabase(settings.database, settings.dbPoolSize);
    db->Migrate();
    // CTest names the assets; a long run starts in the source tree.
    const char* assets = std::getenv("BV_ASSETS_DIR");
    auto prizes = server::LoadWheelPrizes(std::string(assets ? assets : "assets") + "/other_configuration.json");
    economy = std::make_unique<server::Economy>(*db, settings.economy, prizes, [] { return std::int64_t{1'800'000'000'000}; },
                                                7);
    http = std::make_unique<server::RewardServer>(settings, *db, *economy);
    port = http->Bind();
    Check(port > 0, "cannot bind a loopback port");
    thread = std::thread([this] { http->Run(); });
  }

  void Stop() {
    http->Stop();
    thread.join();
    http.reset();
    economy.reset();
    db.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Served* g_served = nullptr;

Served& Server() {
  if (!g_served) {
    // OpenSSL cleans up at exit too: initialised first, it does so after
    // the server below has stopped using it.
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
    g_served = new Served();
    // Stopped before the statics it uses go at exit.
    std::atexit([] {
      g_served->Stop();
      delete g_served;
      g_served = nullptr;
    });
  }
  return *g_served;
}

std::string Exchange(int port, const uint8_t* data, size_t size) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  Check(fd >= 0, "socket");
  sockaddr_in dst{};
  dst.sin_family = AF_INET;
  dst.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
  Check(::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) == 0, "connect");
  // Far longer than any answer takes; reached only when the server holds a
  // connection whose input has ended.
  timeval wait{20, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server refused and closed early: allowed
    sent += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  std::string reply;
  char buf[16384];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      reply.append(buf, static_cast<size_t>(n));
      continue;
    }
    Check(n == 0 || errno != EAGAIN, "the server neither answered nor closed a finished request");
    break;
  }
  ::close(fd);
  return reply;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Served& s = Server();
  std::string reply = Exchange(s.port, data, size);
  if (!reply.empty()) Check(reply.rfind("HTTP/1.", 0) == 0, "an answer that is not HTTP");
  Check(reply.find("HTTP/1.1 500 ") == std::string::npos && reply.find("HTTP/1.0 500 ") == std::string::npos,
        "an internal error");
  return 0;
}
