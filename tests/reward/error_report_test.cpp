/*
 * Drives the error reporter from end to end: an error comes in through AddError or the log
 * listener, passes the duplicate memory and the quiet period, is framed, and is posted to a local
 * stub server that the tests read back. Time stands still unless a test moves `now`, so each
 * refusal can be pinned on one rule. Posts finish in the background, so HTTPRequest::WaitIdle has
 * to come before a look at what the server received. The reporter's state is static, so the
 * fixture stops and resets it around every test.
 */
#include "reward/error_report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "config/config_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "reward/game_utils.h"
#include "reward/http_request.h"
#include "server/report_frame.h"
#include "tests/support/reward_server_stub.h"

using engine::Log;
using engine::LogCapture;

namespace {

class ErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    engine::PlayerPrefs::UseMemoryStore();
    ErrorReport::Stop();
    ErrorReport::SetEndpoint(server.base());
    ErrorReport::SetClock([this] { return now.load(); });
    ErrorReport::SetTimeText([] { return std::string("2026/12/25 10:00:00"); });
    // With no check set, the published config record decides whether the listener reports.
    ErrorReport::SetEnabledCheck({});
    GameConfigHelper::Reset();
    // Comes last, so the reporter starts with this test's endpoint, clock and time text already in
    // place.
    ErrorReport::Init();
  }
  void TearDown() override {
    // Waits first, because a post still running needs the server, which is destroyed with the
    // fixture.
    ASSERT_TRUE(HTTPRequest::WaitIdle(10000));
    ErrorReport::Stop();
    ErrorReport::SetClock({});
    ErrorReport::SetTimeText({});
    ErrorReport::SetEnabledCheck({});
    ErrorReport::SetEndpoint("");
    GameConfigHelper::Reset();
  }
  static void Publish(bool openErrorReport) {
    auto record = std::make_shared<BrickConfig>();
    record->openErrorReport = openErrorReport;
    GameConfigHelper::SetGameConfig(record);
  }
  std::vector<std::string> Payloads() {
    // Without this wait, a post still on its way would be missing from the list.
    EXPECT_TRUE(HTTPRequest::WaitIdle(10000));
    std::vector<std::string> out;
    for (auto& p : server.posts()) {
      EXPECT_EQ(p.path, "/MusicError");
      EXPECT_EQ(p.contentType, "application/octet-stream");
      auto payload = server::DecodeErrorFrame(p.body);
      EXPECT_TRUE(payload) << "not a frame: " << p.body.size() << " bytes";
      // A body that does not decode fails the test above and is left out here, so callers get
      // decoded text only.
      if (payload) out.push_back(*payload);
    }
    return out;
  }

  bvtest::ReportServer server;
  // Atomic because the reporter reads the clock on whichever thread logs an error.
  std::atomic<double> now{100.0};
};

TEST_F(ErrorReportTest, FramesShortAndLongPayloadsAtTheBoundary) {
  // A short frame adds 4 zero bytes, so 32763 gives a body of 32767, the longest short one here.
  // One more byte switches to the long frame, which adds 8: 32764 gives 32772.
  struct Case {
    size_t n;
    size_t bodySize;
    bool longFrame;
  } cases[] = {{0, 4, false}, {10, 14, false}, {32763, 32767, false}, {32764, 32772, true}, {40000, 40008, true}};
  for (const Case& c : cases) {
    std::string payload(c.n, 'x');
    std::string body = ErrorReport::Frame(payload);
    ASSERT_EQ(body.size(), c.bodySize) << c.n;
    if (c.longFrame) {
      EXPECT_EQ(body.substr(0, 2), std::string(2, '\0')) << c.n;
      // Bytes 2 to 5 hold the length, highest byte first. It counts the whole body: 6 bytes of
      // header, the payload and 2 closing zeros.
      uint32_t total = (uint32_t(uint8_t(body[2])) << 24) | (uint32_t(uint8_t(body[3])) << 16) |
                       (uint32_t(uint8_t(body[4])) << 8) | uint32_t(uint8_t(body[5]));
      EXPECT_EQ(total, c.n + 8);
      EXPECT_EQ(body.substr(6, c.n), payload);
      EXPECT_EQ(body.substr(body.size() - 2), std::string(2, '\0'));
    } else {
      EXPECT_EQ(body.substr(0, c.n), payload);
      EXPECT_EQ(body.substr(c.n), std::string(4, '\0')) << c.n;
    }
  }
}

TEST_F(ErrorReportTest, ASteadyStreamOfErrorsIsStillReportedOncePerQuietPeriod) {
  // A new error every 30 ms for a second. Counting the quiet period from the
  // last error seen would send only the first; from the last report sent,
  // every fourth error (120 ms apart) goes out.
  std::vector<int> sent;
  for (int i = 0; i < 34; ++i) {
    now = 100.0 + i * 0.030;
    // Each text is new and the trace is empty, so only the quiet period can refuse. Error 3, at 90
    // ms, is held back; error 4, at 120 ms, goes out.
    if (ErrorReport::AddError("error " + std::to_string(i), "")) sent.push_back(i);
  }
  EXPECT_EQ(sent, (std::vector<int>{0, 4, 8, 12, 16, 20, 24, 28, 32}));
  auto payloads = Payloads();
  ASSERT_EQ(payloads.size(), 9u);
}

TEST_F(ErrorReportTest, AnErrorSentOnceIsNotSentAgain) {
  // Condition and trace are matched separately, and a match on either one refuses the error. A
  // refused error is not remembered: "Other" is turned down for its trace in the fourth step, yet
  // goes out in the fifth.
  struct Step {
    const char* condition;
    const char* trace;
    bool sent;
  } steps[] = {
      {"NullReference", "at Board.Draw", true},
      {"NullReference", "at Board.Draw", false},  // the same error later
      {"NullReference", "elsewhere", false},      // the same condition
      {"Other", "at Board.Draw", false},          // the same stack trace
      {"Other", "", true},                        // an empty trace matches nothing
      {"Third", "", true},
  };
  for (const Step& s : steps) {
    // A full second between steps rules out the quiet period, so a refusal here means a duplicate.
    now = now + 1.0;
    EXPECT_EQ(ErrorReport::AddError(s.condition, s.trace), s.sent) << s.condition << " / " << s.trace;
  }
  EXPECT_EQ(Payloads().size(), 3u);
}

TEST_F(ErrorReportTest, TheMemoryOfSentErrorsIsBoundedAndForgetsTheOldestFirst) {
  // Five more than the memory holds, so errors 0 to 4 have been dropped by the end of the loop.
  const size_t n = ErrorReport::kMaxRememberedErrors + 5;
  for (size_t i = 0; i < n; ++i) {
    now = now + 1.0;
    ASSERT_TRUE(ErrorReport::AddError("error " + std::to_string(i), ""));
  }
  EXPECT_EQ(ErrorReport::RememberedCount(), ErrorReport::kMaxRememberedErrors);
  now = now + 1.0;
  EXPECT_TRUE(ErrorReport::AddError("error 0", "")) << "the oldest was forgotten";
  now = now + 1.0;
  EXPECT_FALSE(ErrorReport::AddError("error " + std::to_string(n - 1), "")) << "the newest is remembered";
}

TEST_F(ErrorReportTest, ThePayloadCarriesTheDeviceBlockButTheLogNever) {
  // Fetched before the capture starts, so the id is known and the log holds only lines written
  // from here on.
  std::string udid = GameUtils::GetUDID();
  LogCapture log;
  ASSERT_TRUE(ErrorReport::AddError("Boom", "trace"));
  auto payloads = Payloads();
  ASSERT_EQ(payloads.size(), 1u);
  const std::string& p = payloads[0];
  // rfind with position 0 matches only at the start, which makes this a prefix test.
  EXPECT_EQ(p.rfind("APPIdentifier:", 0), 0u) << p;
  EXPECT_NE(p.find("\nUDID:" + udid + "\nIDFA:"), std::string::npos) << p;
  EXPECT_NE(p.find("\nIMEI:"), std::string::npos);
  EXPECT_NE(p.find("\nTime:2026/12/25 10:00:00\nErrorCondition:Boom\nErrorStackTracetrace\n"), std::string::npos) << p;
  bool sawReportLine = false;
  for (auto& line : log.Lines()) {
    EXPECT_EQ(line.text.find(udid), std::string::npos) << line.text;
    if (line.text.rfind("错误日志汇报:", 0) == 0) sawReportLine = true;
  }
  // Guards the loop above, which would also pass if nothing had been logged.
  EXPECT_TRUE(sawReportLine);
}

TEST_F(ErrorReportTest, TheListenerReportsErrorsOnlyWhileAPublishedRecordSaysSo) {
  // Connects the reporter to the log; from here on Log::Error can lead to a report without a call
  // to AddError.
  ErrorReport::DoSomething();
  Log::Error("before any record");
  // Moves past the quiet period, so that only the record can hold back the next error.
  now = now + 1.0;
  Publish(false);
  Log::Error("record says no");
  now = now + 1.0;
  Publish(true);
  Log::Warning("a warning is not an error");
  Log::Info("nor is this");
  Log::Error("reported");
  auto payloads = Payloads();
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_NE(payloads[0].find("ErrorCondition:reported\n"), std::string::npos);
}

TEST_F(ErrorReportTest, AFailedPostIsLoggedButNeverReportedAgain) {
  server.AnswerAll(500);
  // Each look at the clock is a second later, so the quiet period would let
  // a report of the failure through.
  ErrorReport::SetClock([this] { return now = now + 1.0; });
  ErrorReport::SetEnabledCheck([] { return true; });
  ErrorReport::DoSomething();
  LogCapture log;
  Log::Error("first");
  // The failure line is written when the answer arrives, so the checks below must wait for it.
  ASSERT_TRUE(HTTPRequest::WaitIdle(10000));
  EXPECT_TRUE(log.ContainsSubstring("错误日志汇报失败: status 500"));
  EXPECT_EQ(server.posts().size(), 1u);
  // Only "first" is remembered; the line about the failed post never entered the memory.
  EXPECT_EQ(ErrorReport::RememberedCount(), 1u);
}

TEST_F(ErrorReportTest, ErrorsLoggedFromManyThreadsAtOnceAreTakenSafely) {
  ErrorReport::SetEnabledCheck([] { return true; });
  ErrorReport::DoSomething();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // All 200 texts differ, so the duplicate memory cannot be what reduces them to one.
      for (int i = 0; i < 50; ++i) Log::Error("thread " + std::to_string(t) + " error " + std::to_string(i));
    });
  for (auto& th : threads) th.join();
  // The clock stands still: the quiet period lets exactly one through.
  EXPECT_EQ(ErrorReport::RememberedCount(), 1u);
  EXPECT_EQ(Payloads().size(), 1u);
}

TEST_F(ErrorReportTest, AnAddressThatIsNeitherHttpsNorThisMachineGetsNothing) {
  ErrorReport::SetEndpoint("http://reports.example.com/");
  LogCapture log;
  // AddError still returns true: the address is judged when posting, not when the error is taken.
  ASSERT_TRUE(ErrorReport::AddError("Boom", ""));
  ASSERT_TRUE(HTTPRequest::WaitIdle(10000));
  EXPECT_TRUE(server.posts().empty());
  EXPECT_TRUE(log.ContainsSubstring("is neither https nor this machine"));
}

}  // namespace
