/*
 * Exercises HTTPRequest against a stub server that each test builds for itself, then the rules for
 * where reports may go and how EventReport posts them. A request is given a body, run either on
 * the calling thread with Perform or on a worker with Start, and judged by the response it yields
 * and by what the server recorded. EventReport sends through engine::Http instead, so its test has
 * to poll until nothing is in flight before it reads the server's record.
 */
#include "reward/http_request.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"
#include "reward/http_report.h"
#include "tests/support/reward_server_stub.h"

namespace {

// Perform blocks, so the cases reach the server one after another and the index of a recorded post
// is also the index of its case. A new case needs only a new row.
TEST(HTTPRequestTest, EachPostNamesAContentTypeThatFitsItsBody) {
  bvtest::ReportServer server;
  struct Case {
    const char* name;
    std::function<void(HTTPRequest&)> fill;
    const char* contentType;
    // Null where the body holds a zero byte: a C string comparison would end there, so that body
    // is compared on its own after the loop.
    const char* body;
  } cases[] = {
      {"raw bytes", [](HTTPRequest& r) { r.SetPostBytes(std::string("a\0b", 3), "application/octet-stream"); },
       "application/octet-stream", nullptr},
      {"raw text", [](HTTPRequest& r) { r.SetPostData("héllo"); }, "text/plain; charset=utf-8", "héllo"},
      {"bytes without a type", [](HTTPRequest& r) { r.postBytes = "x=1"; }, "application/octet-stream", "x=1"},
      {"form", [](HTTPRequest& r) {
         // Names and values are escaped separately, so the "&" inside the value becomes %26 and
         // cannot be taken for the separator between two pairs. The space becomes %20, not "+".
         r.AddPostData("a b", "1&2");
         // In UTF-8 this letter is the two bytes C3 A9, and each byte gets its own escape.
         r.AddPostData("c", "é");
       }, "application/x-www-form-urlencoded", "a%20b=1%262&c=%C3%A9"},
      {"explicit type", [](HTTPRequest& r) {
         r.SetPostBytes("{}", "application/octet-stream");
         // The type set last wins over the one that came with the bytes.
         r.ContentType("application/json");
       }, "application/json", "{}"},
  };
  for (auto& c : cases) {
    HTTPRequest request(server.base() + "/p", "post", 5000, nullptr);
    c.fill(request);
    HTTPResponse r = request.Perform();
    EXPECT_EQ(r.statusCode, 200) << c.name << ": " << r.error;
  }
  auto posts = server.posts();
  // Fatal on a mismatch, because the loop below uses each post's index to read the cases array.
  ASSERT_EQ(posts.size(), std::size(cases));
  for (size_t i = 0; i < posts.size(); ++i) {
    EXPECT_EQ(posts[i].contentType, cases[i].contentType) << cases[i].name;
    if (cases[i].body) EXPECT_EQ(posts[i].body, cases[i].body) << cases[i].name;
  }
  // The explicit length of 3 keeps the zero byte and the "b"; built from the literal alone, the
  // string would end after "a".
  EXPECT_EQ(posts[0].body, std::string("a\0b", 3));
}

// Each request object is destroyed at the end of its loop pass, possibly before its transfer has
// finished, so a started transfer must not depend on it. The callbacks hold references to the
// mutex and the vector, which therefore have to outlive every transfer.
TEST(HTTPRequestTest, StartRunsTheTransferAndItsCallbackOnAWorkerThread) {
  bvtest::ReportServer server;
  server.AnswerAll(201);
  std::mutex m;
  std::vector<std::pair<long, std::thread::id>> answers;
  for (int i = 0; i < 3; ++i) {
    HTTPRequest request(server.base() + "/w", "POST", 5000, [&](const HTTPResponse& r) {
      // Several transfers may finish at the same time on different threads, and they all append to
      // one vector.
      std::lock_guard<std::mutex> lock(m);
      answers.emplace_back(r.statusCode, std::this_thread::get_id());
    });
    request.SetPostData("n" + std::to_string(i));
    request.Start();
  }
  // From here on the vector is read without the lock, which is sound only because no transfer is
  // left to write to it. Hence the fatal check.
  ASSERT_TRUE(HTTPRequest::WaitIdle(10000));
  EXPECT_EQ(HTTPRequest::InFlight(), 0u);
  ASSERT_EQ(answers.size(), 3u);
  for (auto& [status, thread] : answers) {
    EXPECT_EQ(status, 201);
    EXPECT_NE(thread, std::this_thread::get_id());
  }
}

TEST(HTTPRequestTest, AFailedTransferAnswersErrException) {
  // A port nobody listens on: bind one, then let it go.
  std::string url;
  {
    bvtest::ReportServer gone;
    url = gone.base() + "/x";
  }
  HTTPRequest request(url, "POST", 2000, nullptr);
  request.SetPostData("x");
  HTTPResponse r = request.Perform();
  // Perform reports a connection failure through the status code and the error text; it doesn't
  // throw to its caller.
  EXPECT_EQ(r.statusCode, HTTPRequest::ERR_EXCEPTION);
  EXPECT_FALSE(r.error.empty());
}

// An answer past the bound ends the transfer as failed, with nothing kept.
TEST(HTTPRequestTest, AnswersPastTheSizeBoundFail) {
  // The bound is inclusive: with a limit of 2000, a reply of 2000 bytes arrives whole and one of
  // 2001 fails. The third reply is one byte past the default limit.
  bvtest::ReportServer server;
  server.Reply("/fits", 200, std::string(2000, 'a'));
  server.Reply("/over", 200, std::string(2001, 'a'));
  server.Reply("/huge", 200, std::string(engine::kDefaultMaxReplyBytes + 1, 'a'));
  struct Case {
    const char* path;
    size_t limit;  // 0: the default
    bool arrives;
  } cases[] = {{"/fits", 2000, true}, {"/over", 2000, false}, {"/huge", 0, false}};
  for (const Case& c : cases) {
    HTTPRequest request(server.base() + c.path, "POST", 5000, nullptr);
    // A zero in the table leaves the request's own default in place, so that the default is tested
    // too.
    if (c.limit) request.maxReplyBytes = c.limit;
    request.SetPostData("x");
    HTTPResponse r = request.Perform();
    if (c.arrives) {
      EXPECT_EQ(r.statusCode, 200) << c.path << ": " << r.error;
      EXPECT_EQ(r.responseBytes.size(), c.limit) << c.path;
    } else {
      EXPECT_EQ(r.statusCode, HTTPRequest::ERR_EXCEPTION) << c.path;
      EXPECT_NE(r.error.find("reply larger than"), std::string::npos) << c.path << ": " << r.error;
      EXPECT_TRUE(r.responseBytes.empty()) << c.path;
    }
  }
}

TEST(HttpReportTest, ReportsGoOnlyOverHttpsOrToThisMachine) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://reports.example.com/report/event", true},
      {"HTTPS://reports.example.com", true},
      {"http://127.0.0.1:8080/report/event", true},
      {"http://127.3.4.5/x", true},
      {"http://localhost:9000/", true},
      {"http://[::1]:9000/", true},
      {"http://reports.example.com/report/event", false},
      {"http://10.0.0.1/x", false},
      {"http://127.0.0.1.evil.example/x", false},
      {"http://localhost.example.com/", false},
      {"http://user@127.0.0.1/", true},
      {"http://127.0.0.1@evil.example/", false},
      {"ftp://127.0.0.1/", false},
      {"", false},
      {"https://", false},
  };
  for (auto& c : cases) EXPECT_EQ(HttpReport::IsAllowedDestination(c.url), c.allowed) << c.url;
}

TEST(HttpReportTest, EventAndLoginRecordsArePostedAsJsonUnderTheBaseAddress) {
  engine::Log::SetEcho(false);
  engine::Engine::Instance().Reset();
  bvtest::ReportServer server;
  EventReport* report = EventReport::GetInstance();
  report->Init(server.base());  // the missing "/" is added
  EXPECT_TRUE(report->SendEvent(R"({"eventName":"a"})"));
  EXPECT_TRUE(report->Login(R"({"device":"android"})"));
  while (engine::Http::InFlight() > 0) engine::Http::Poll();
  auto posts = server.posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].path, "/report/event");
  EXPECT_EQ(posts[0].body, R"({"eventName":"a"})");
  EXPECT_EQ(posts[0].contentType, "application/json; charset=utf-8");
  EXPECT_EQ(posts[1].path, "/report/login");

  // Init on the same instance replaces the base address. Plain http to another host and an empty
  // address are both refused.
  report->Init("http://reports.example.com/");
  EXPECT_FALSE(report->SendEvent("{}"));
  report->Init("");
  EXPECT_FALSE(report->SendEvent("{}"));
  // The refusal comes before any transfer is started, so nothing is left to poll.
  EXPECT_EQ(engine::Http::InFlight(), 0u);
}

}  // namespace
