#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"
#include "tests/support/temp_dir.h"

using namespace engine;

namespace {

// A loopback server on a free port, serving in its own thread.
template <class S>
class LocalServer {
 public:
  // The arguments go on to the server's constructor: none for a plain server, the certificate and
  // key paths for a TLS one.
  template <class... A>
  explicit LocalServer(A&&... args) : server_(std::forward<A>(args)...) {}
  // The thread uses server_, and destroying a std::thread that is still joinable ends the program,
  // so it is stopped and joined before the members go.
  ~LocalServer() { Stop(); }
  S& server() { return server_; }
  int Start() {
    // One request a connection: curl's pooled connections must not hold the
    // server's stop() for its keep-alive timeout.
    server_.set_keep_alive_max_count(1);
    // Binding happens before the thread starts, so the port is known when Start returns. Port
    // numbers are picked by the system, which lets several servers run side by side.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits up to 500 × 2 ms = 1 s for the listening loop, so that a Stop right after Start, as
    // with the probe server below, meets a server that is already running.
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return port_;
  }
  void Stop() {
    server_.stop();
    // stop() makes the listening call return, which lets the join finish. A server never started,
    // or stopped before, has no joinable thread, so Stop may be called again.
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }

 private:
  S server_;
  std::thread thread_;
  int port_ = 0;
};

// Runs frames until `done` or five seconds of real time.
void PumpUntil(const bool& done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // `done` is a reference because the callback sets it from within Step; a copy would never change
  // and the loop would run its full five seconds.
  while (!done && std::chrono::steady_clock::now() < until) {
    Engine::Instance().Step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Sends through the frame loop and waits for the callback.
HttpResponse Fetch(HttpRequest request) {
  bool done = false;
  HttpResponse got;
  Http::Send(std::move(request), [&](const HttpResponse& r) {
    got = r;
    done = true;
  });
  PumpUntil(done);
  // This records a failure but does not end the test; the caller then gets a default response.
  EXPECT_TRUE(done) << "no answer within five seconds";
  return got;
}

// `path` has to begin with a slash. For https, the address written here is also the host name that
// the server's certificate must cover.
std::string Url(int port, const std::string& path, const char* scheme = "http") {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path;
}

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Engine::Instance().Reset();
  }
  void TearDown() override {
    Engine::Instance().Reset();
    // The CA file is set through a static call and would outlast the test that set it.
    Http::SetCaFile("");
  }
};

TEST_F(HttpTest, PostCarriesBodyAndHeadersAndAnswersOnTheMainLoop) {
  LocalServer<httplib::Server> local;
  // The reply joins the header and the body with "|", so one comparison shows that both reached
  // the server: "dev-1" and {"a":1} come back as dev-1|{"a":1}.
  local.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.status = 201;
    res.set_content(req.get_header_value("deviceudid") + "|" + req.body, "text/plain");
  });
  int port = local.Start();
  bool done = false;
  HttpResponse got;
  std::thread::id callbackThread;
  // The request's values are method, URL, body, headers and the timeout in seconds.
  Http::Send({"POST", Url(port, "/echo"), "{\"a\":1}", {{"deviceudid", "dev-1"}}, 5},
             [&](const HttpResponse& r) {
               got = r;
               done = true;
               callbackThread = std::this_thread::get_id();
             });
  EXPECT_FALSE(done);  // never synchronous
  PumpUntil(done);
  ASSERT_TRUE(done);
  // The callback has to run on the thread that steps the engine, not on one that does the
  // transfer.
  EXPECT_EQ(callbackThread, std::this_thread::get_id());
  EXPECT_TRUE(got.ok());
  // A status other than 200 shows that the server's own code is passed on and that ok() accepts
  // it.
  EXPECT_EQ(got.status, 201);
  EXPECT_EQ(got.body, "dev-1|{\"a\":1}");
}

TEST_F(HttpTest, ErrorStatusIsATransportSuccess) {
  LocalServer<httplib::Server> local;
  local.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  int port = local.Start();
  HttpResponse got = Fetch({"GET", Url(port, "/missing"), "", {}, 5});
  // transportOk() says that a reply came back at all; ok() also wants a status that means success.
  // A 404 passes the first and fails the second.
  EXPECT_TRUE(got.transportOk());
  EXPECT_FALSE(got.ok());
  EXPECT_EQ(got.status, 404);
}

TEST_F(HttpTest, RefusedConnectionAndTimeoutReportErrors) {
  // Nothing listens on this port once the probe has gone out of scope and stopped, so connecting
  // to it is refused.
  int closedPort;
  {
    LocalServer<httplib::Server> probe;
    closedPort = probe.Start();
  }
  HttpResponse refused = Fetch({"POST", Url(closedPort, "/x"), "", {}, 5});
  EXPECT_FALSE(refused.transportOk());
  // Status 0 stands for no HTTP reply, as opposed to an error status sent by a server.
  EXPECT_EQ(refused.status, 0);

  LocalServer<httplib::Server> slow;
  slow.server().Post("/slow", [](const httplib::Request&, httplib::Response& res) {
    // The answer takes 1.5 s against the request's timeout of 1 s, and both are well inside the
    // five seconds that Fetch waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    res.set_content("late", "text/plain");
  });
  int port = slow.Start();
  HttpResponse late = Fetch({"POST", Url(port, "/slow"), "", {}, 1});
  EXPECT_TRUE(late.timedOut);
  EXPECT_FALSE(late.transportOk());
}

TEST_F(HttpTest, CancelledTransferNeverCallsBack) {
  LocalServer<httplib::Server> local;
  local.server().Post("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("y", "text/plain"); });
  int port = local.Start();
  bool called = false, other = false;
  HttpHandle h = Http::Send({"POST", Url(port, "/x"), "", {}, 5},
                            [&](const HttpResponse&) { called = true; });
  // A callback that must not come can't be waited for, so a second request to the same route tells
  // the loop when to stop.
  Http::Send({"POST", Url(port, "/x"), "", {}, 5},
             [&](const HttpResponse&) { other = true; });
  // Cancelled before the first step, so no frame has had a chance to deliver the answer.
  Http::Cancel(h);
  PumpUntil(other);
  EXPECT_TRUE(other);
  EXPECT_FALSE(called);
}

// Held transfers reach no server until released; a cancelled one never
// does, and an engine reset drops the waiting ones.
TEST_F(HttpTest, HeldTransfersWaitUntilReleased) {
  LocalServer<httplib::Server> local;
  // The handler runs on the server's threads while the test reads the list, hence the lock.
  // `answers` needs none, as it is filled by callbacks on the main loop.
  std::mutex mutex;
  std::vector<std::string> seen;
  local.server().Post("/x", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(req.body);
    res.set_content(req.body, "text/plain");
  });
  const int port = local.Start();
  auto seenCount = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return seen.size();
  };
  std::vector<std::string> answers;
  auto send = [&](const std::string& body) {
    return Http::Send({"POST", Url(port, "/x"), body, {}, 5}, [&](const HttpResponse& r) { answers.push_back(r.body); });
  };
  Http::Hold(true);
  send("a");
  HttpHandle b = send("b");
  send("c");
  Http::Cancel(b);
  // Twenty steps give a transfer that ignored the hold the chance to show itself.
  for (int i = 0; i < 20; ++i) {
    Engine::Instance().Step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(seenCount(), 0u);
  EXPECT_TRUE(answers.empty());
  // Held transfers count as in flight and a cancelled one does not: three sent, less "b", leaves
  // 2.
  EXPECT_EQ(Http::InFlight(), 2u);

  Http::Hold(false);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (answers.size() < 2 && std::chrono::steady_clock::now() < until) {
    Engine::Instance().Step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The two released transfers may finish in either order, so the answers are sorted before the
  // comparison.
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(seenCount(), 2u);

  Http::Hold(true);
  send("d");
  // The reset comes before the release; in the other order "d" could go out, and the test would
  // not show that a reset drops waiting transfers.
  Engine::Instance().Reset();
  Http::Hold(false);
  EXPECT_EQ(Http::InFlight(), 0u);
  // More steps after the release would bring "d" to the server if it had survived; both counts
  // must stay at 2.
  for (int i = 0; i < 20; ++i) Engine::Instance().Step(1.0 / 60);
  EXPECT_EQ(answers.size(), 2u);
  EXPECT_EQ(seenCount(), 2u);
}

TEST_F(HttpTest, BlockingSendWorksFromAWorkerThread) {
  LocalServer<httplib::Server> local;
  local.server().Post("/x", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.body + "!", "text/plain");
  });
  int port = local.Start();
  HttpResponse got;
  // The main thread sits in join() and steps nothing, so the answer can't depend on the frame
  // loop.
  std::thread worker([&] { got = Http::SendBlocking({"POST", Url(port, "/x"), "hi", {}, 5}); });
  worker.join();
  EXPECT_TRUE(got.ok());
  EXPECT_EQ(got.body, "hi!");
}

// Serves /sized/N as N bytes with a declared length and /chunked/N as N bytes
// in chunks of at most 16 KiB without one.
void ServeSizedBodies(httplib::Server& server) {
  server.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
  });
  server.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // The provider is called again and again after this handler has returned, so the remaining
    // count lives in shared storage that the lambda keeps alive.
    auto left = std::make_shared<size_t>(std::stoul(req.matches[1]));
    res.set_chunked_content_provider("text/plain", [left](size_t, httplib::DataSink& sink) {
      // done() ends the chunked body. For /chunked/0 this is the first call, which gives an empty
      // reply.
      if (*left == 0) {
        sink.done();
        return true;
      }
      // 20000 bytes, for example, go out as 16384 and then 3616, and the next call ends the body.
      const size_t n = std::min<size_t>(*left, 16384);
      *left -= n;
      return sink.write(std::string(n, 'x').data(), n);
    });
  });
}

// A reply past the bound is cut off and reported like any transport failure,
// whether the server declares its length or streams it; one at the bound
// arrives whole.
TEST_F(HttpTest, RepliesPastTheSizeBoundFailTheTransfer) {
  LocalServer<httplib::Server> local;
  ServeSizedBodies(local.server());
  int port = local.Start();
  const size_t kDefault = kDefaultMaxReplyBytes;
  // The bound is inclusive: 1000 bytes pass a limit of 1000 and 1001 do not. Each side is tried
  // with a declared length and with a streamed body, both for a limit set on the request and for
  // the default.
  struct Case {
    const char* path;
    size_t bytes;
    size_t limit;  // 0: the request's default
    bool arrives;
  } cases[] = {
      {"/sized/", 1000, 1000, true},
      {"/chunked/", 1000, 1000, true},
      {"/sized/", 1001, 1000, false},
      {"/chunked/", 1001, 1000, false},
      {"/chunked/", 1 << 20, 1000, false},
      {"/sized/", 0, 1000, true},
      {"/chunked/", kDefault, 0, true},
      {"/sized/", kDefault + 1, 0, false},
      {"/chunked/", kDefault + 1, 0, false},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.path) + std::to_string(c.bytes) + " limit " + std::to_string(c.limit);
    HttpRequest request{"GET", Url(port, c.path + std::to_string(c.bytes)), "", {}, 5};
    if (c.limit) request.maxReplyBytes = c.limit;
    const size_t bound = c.limit ? c.limit : kDefault;
    // Both ways of sending must keep the same bound. Fetch takes its request by value, so the
    // original is still whole for the blocking pass.
    for (bool blocking : {false, true}) {
      HttpResponse got = blocking ? Http::SendBlocking(request) : Fetch(request);
      if (c.arrives) {
        EXPECT_TRUE(got.ok()) << what << ": " << got.error;
        EXPECT_EQ(got.body.size(), c.bytes) << what;
      } else {
        EXPECT_FALSE(got.transportOk()) << what;
        EXPECT_FALSE(got.ok()) << what;
        EXPECT_EQ(got.error, "reply larger than " + std::to_string(bound) + " bytes; cut off") << what;
        // Nothing of the cut reply is handed over, so a caller can't take the first part for the
        // whole.
        EXPECT_TRUE(got.body.empty()) << what;
      }
    }
  }
}

// A certificate authority and two server certificates made for this test:
// one for 127.0.0.1/localhost, one for another host name.
class TestPki {
 public:
  // The authority has to be made first, since both server certificates are signed with its key.
  // The chain stops at the first command that fails and returns false, also when openssl is not
  // installed.
  bool Make() {
    // The output is discarded; only an exit status of 0 counts as success.
    auto run = [&](const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; };
    std::string d = dir_.path().string();
    std::ofstream(d + "/good.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    std::ofstream(d + "/bad.ext") << "subjectAltName=DNS:other.example\n";
    return run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=bv-test-ca -keyout " + d + "/ca.key -out " + d +
               "/ca.pem") &&
           MakeLeaf(run, d, "good") && MakeLeaf(run, d, "bad");
  }
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

 private:
  template <class Run>
  static bool MakeLeaf(Run& run, const std::string& d, const std::string& n) {
    // First a key and a signing request, then the authority's signature. The host names come in at
    // the second step through the .ext file, so that file must already be written.
    return run("openssl req -newkey rsa:2048 -nodes -subj /CN=" + n + " -keyout " + d + "/" + n + ".key -out " + d +
               "/" + n + ".csr") &&
           run("openssl x509 -req -in " + d + "/" + n + ".csr -CA " + d + "/ca.pem -CAkey " + d +
               "/ca.key -CAcreateserial -days 2 -extfile " + d + "/" + n + ".ext -out " + d + "/" + n + ".pem");
  }
  bvtest::TempDir dir_;
};

HttpResponse TlsGet(int port) { return Fetch({"GET", Url(port, "/hello", "https"), "", {}, 5}); }

TEST_F(HttpTest, TlsVerifiesTheCertificateAuthorityAndTheHostName) {
  TestPki pki;
  ASSERT_TRUE(pki.Make()) << "openssl could not make the test certificates";
  auto hello = [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); };

  LocalServer<httplib::SSLServer> good(pki.Path("good.pem").c_str(), pki.Path("good.key").c_str());
  good.server().Get("/hello", hello);
  int goodPort = good.Start();
  // Signed by the same authority as the good one, so the host name is the only reason left to
  // refuse it.
  LocalServer<httplib::SSLServer> wrongName(pki.Path("bad.pem").c_str(), pki.Path("bad.key").c_str());
  wrongName.server().Get("/hello", hello);
  int badPort = wrongName.Start();

  // Has to run before the CA file is set. The same server is asked again afterwards, so the
  // authority is all that differs between the two results.
  HttpResponse unknownCa = TlsGet(goodPort);
  EXPECT_FALSE(unknownCa.transportOk()) << "a certificate from an unknown authority must be refused";

  Http::SetCaFile(pki.Path("ca.pem"));
  HttpResponse trusted = TlsGet(goodPort);
  EXPECT_TRUE(trusted.ok()) << trusted.error;
  EXPECT_EQ(trusted.body, "secure");

  HttpResponse mismatch = TlsGet(badPort);
  EXPECT_FALSE(mismatch.transportOk()) << "a certificate for another host name must be refused";
}

}  // namespace
