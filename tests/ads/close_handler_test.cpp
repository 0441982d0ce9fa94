/*
 * Checks which reward-ad close starts the tracking SDK and which one triggers registration, and
 * that the first-run time is stored in one fixed text format. The fixture swaps both SDK calls for
 * counters, and the tests feed closes through CloseHandler once InitBase has received the config.
 * Progress is kept in PlayerPrefs as well as in the handler singleton, so a fresh start means
 * clearing both. The last test covers the native ad slot's geometry instead.
 */
#include "ads/reward_ad_close_handler.h"

#include "ads/native_ad_size_calc.h"
#include "tests/ads/ad_fixture.h"

namespace {

class CloseHandlerTest : public AdFixture {
 protected:
  void SetUp() override {
    AdFixture::SetUp();
    auto app = std::make_unique<AppConfig>();
    app->trackingIOManualInit = true;
    AppConfig::Install(std::move(app));
    RewardAdCloseHandler::hooks().trackingIOManualInit = [this] { ++sdkStarts; };
    RewardAdCloseHandler::hooks().trackingRegister = [this] { ++registrations; };
  }
  RewardAdCloseHandler& handler() { return RewardAdCloseHandler::Instance(); }
  void InitWith(const BrickConfig& c) { handler().InitBase(std::make_shared<BrickConfig>(c)); }
  int sdkStarts = 0, registrations = 0;
};

TEST_F(CloseHandlerTest, WithoutAConditionTheSdkStartsAtTheConfiguredCount) {
  struct Case {
    int trackIOInit;
    int startedAfterCloses;  // 0: at initialisation
  };
  // With 0, InitWith already starts the SDK, so the loop below is not entered and closes stays 0;
  // with 3 the third close does it.
  for (const Case& c : {Case{0, 0}, Case{3, 3}}) {
    SCOPED_TRACE(c.trackIOInit);
    // The case before leaves TrackIOInit at 1, which would count as an SDK already started in an
    // earlier launch.
    engine::PlayerPrefs::UseMemoryStore();
    handler().Reset();
    sdkStarts = 0;
    record.trackIOInit = c.trackIOInit;
    InitWith(record);
    int closes = 0;
    while (sdkStarts == 0 && closes < 10) {
      handler().CloseHandler(std::nullopt);
      ++closes;
    }
    EXPECT_EQ(closes, c.startedAfterCloses);
    EXPECT_EQ(sdkStarts, 1);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("TrackIOInit", 0), 1);
    // A later launch starts it at once.
    handler().Reset();
    handler().trackingIO();
    EXPECT_EQ(sdkStarts, 2);
  }
}

TEST_F(CloseHandlerTest, AConditionIsEvaluatedOnlyForAClosedVideoWithAdInfo) {
  record.trackIOInitEval = " ecpm > 10 and hour < 48";
  InitWith(record);
  handler().CloseHandler(std::nullopt);
  EXPECT_EQ(sdkStarts, 0);
  handler().CloseHandler(AdInfo(5, 0.005, "s"));
  EXPECT_EQ(sdkStarts, 0);
  // 47 hours still meets hour < 48, so the value 12 satisfies both halves, where 5 failed the
  // first.
  clockMillis += 47LL * 3'600'000;
  handler().CloseHandler(AdInfo(12, 0.012, "s"));
  EXPECT_EQ(sdkStarts, 1);
}

TEST_F(CloseHandlerTest, TheHoursCountFromTheFirstRunInOneFixedFormat) {
  handler().FirstTimeInit();
  const std::string stored = engine::PlayerPrefs::GetString("TrackIOFirstTime", "");
  EXPECT_EQ(stored, RewardAdCloseHandler::FormatLocal(clockMillis));
  EXPECT_EQ(stored.size(), 19u);  // YYYY-MM-DD HH:MM:SS
  // 5 h 59 min must give 5: whole hours are counted, without rounding up.
  clockMillis += 5LL * 3'600'000 + 59 * 60'000;
  EXPECT_EQ(handler().HoursSinceFirstTime(), 5);
  handler().FirstTimeInit();  // kept
  EXPECT_EQ(engine::PlayerPrefs::GetString("TrackIOFirstTime", ""), stored);
  // A text in a device culture's format is not guessed at: it is replaced.
  engine::PlayerPrefs::SetString("TrackIOFirstTime", "25/12/2026 10:00:00 AM");
  handler().FirstTimeInit();
  EXPECT_EQ(engine::PlayerPrefs::GetString("TrackIOFirstTime", ""), RewardAdCloseHandler::FormatLocal(clockMillis));
  EXPECT_EQ(handler().HoursSinceFirstTime(), 0);
}

TEST_F(CloseHandlerTest, RegistrationHappensOnceAtTheConfiguredClose) {
  record.OpenRedTimes = 5;
  // Out of reach of the eight closes below, so only registration is exercised.
  record.trackIOInit = 100;
  InitWith(record);
  for (int i = 0; i < 4; ++i) handler().CloseHandler(std::nullopt);
  EXPECT_EQ(registrations, 0);
  handler().CloseHandler(std::nullopt);
  EXPECT_EQ(registrations, 1);
  for (int i = 0; i < 3; ++i) handler().CloseHandler(std::nullopt);
  EXPECT_EQ(registrations, 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("OpenRewardAdTimes", 0), 8);
}

TEST_F(CloseHandlerTest, NativeSlotScalerFollowsTheScreenShape) {
  // The width-to-height ratios are 0.5625 for the tall screen and 0.8 for the squarer one.
  EXPECT_EQ(NativeADSizeCalc::MatchFor(1080, 1920), 0.0f);
  EXPECT_EQ(NativeADSizeCalc::MatchFor(1080, 1350), 1.0f);
  NativeADSizeCalc* calc = NativeADSizeCalc::Instance();
  ASSERT_NE(calc, nullptr);
  // A centred slot: the same left edge either way.
  EXPECT_EQ(calc->GetNativeLeft(), calc->GetNativeLeft(static_cast<float>(calc->GetNaiveWidth())));
  EXPECT_EQ(calc->GetNaiveWidth(), static_cast<int>(NativeADSizeCalc::kSlotWidth));
}

}  // namespace
