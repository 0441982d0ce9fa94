/*
 * Checks the simulated ad network: how its settings text is parsed, how fills are drawn, and when
 * banners, medium rectangles and full-screen ads appear in State(). A unit is configured, a load
 * is started, and engine frames must then pass before the outcome can be read. The last suite
 * parses the settings in the shipped game config and does without the ad fixture.
 */
#include "ads/desktop_ad_network.h"

#include <nlohmann/json.hpp>

#include "platform/resources.h"
#include "tests/ads/ad_fixture.h"

namespace {

class DesktopAdNetworkTest : public AdFixture {};

TEST_F(DesktopAdNetworkTest, SettingsAreReadFromKeyValuePairs) {
  struct Case {
    std::string text;
    double fill, loadSeconds;
    std::vector<int> codes;
    size_t errors;
    double displayFail = 0;
  };
  // A rejected value leaves the default in place and adds one error, so "fill=abc;loadSeconds=-1"
  // gives 1, 1 and two errors. One bad entry drops a whole code list: "1,x" falls back to 204. An
  // unknown key and a key without a value are errors too.
  const Case cases[] = {
      {"", 1, 1, {204}, 0},
      {"fill=0.25; loadSeconds=3", 0.25, 3, {204}, 0},
      {"errorCodes=204,-1009", 1, 1, {204, -1009}, 0},
      {"fill=2", 1, 1, {204}, 1},
      {"fill=abc;loadSeconds=-1", 1, 1, {204}, 2},
      {"errorCodes=1,x", 1, 1, {204}, 1},
      {"colour=red;fill", 1, 1, {204}, 2},
      {"displayFail=0.5", 1, 1, {204}, 0, 0.5},
      {"displayFail=1.5", 1, 1, {204}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> errors;
    DesktopAdSettings s = DesktopAdSettings::Parse(c.text, errors);
    EXPECT_EQ(s.fill, c.fill);
    EXPECT_EQ(s.loadSeconds, c.loadSeconds);
    EXPECT_EQ(s.errorCodes, c.codes);
    EXPECT_EQ(s.displayFail, c.displayFail);
    EXPECT_EQ(errors.size(), c.errors);
  }
}

// Fill outcomes of `loads` successive loads of one unit.
std::vector<bool> Outcomes(const std::string& settings, int loads) {
  DesktopAdNetwork& net = DesktopAdNetwork::Instance();
  engine::Engine::Instance().Reset();
  std::vector<std::string> errors;
  net.Configure("unit", DesktopAdSettings::Parse(settings, errors));
  std::vector<bool> filled;
  for (int i = 0; i < loads; ++i) {
    net.LoadRewardedAd("unit");
    // Even a load of zero seconds is answered only after some frames.
    for (int f = 0; f < 3; ++f) engine::Engine::Instance().Step(1.0 / 60.0);
    filled.push_back(net.IsRewardedAdReady("unit"));
    // Showing and closing uses the ad up, so the next pass has to draw again.
    if (filled.back()) {
      net.ShowRewardedAd("unit");
      net.CloseFullScreen(net.State().fullScreen->showId);
    }
  }
  return filled;
}

TEST_F(DesktopAdNetworkTest, FillIsDrawnFromTheSeedSoARunRepeats) {
  const auto a = Outcomes("fill=0.5;loadSeconds=0;seed=3", 40);
  const auto b = Outcomes("fill=0.5;loadSeconds=0;seed=3", 40);
  const auto c = Outcomes("fill=0.5;loadSeconds=0;seed=4", 40);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // About 20 of 40 are expected; the wide bounds only show that fill=0.5 is neither ignored nor
  // taken as all or nothing.
  const long filled = std::count(a.begin(), a.end(), true);
  EXPECT_GT(filled, 10);
  EXPECT_LT(filled, 30);
  const auto none = Outcomes("fill=0;loadSeconds=0", 10);
  EXPECT_EQ(std::count(none.begin(), none.end(), true), 0);
}

TEST_F(DesktopAdNetworkTest, ShowingWithNothingLoadedFailsToDisplay) {
  DesktopAdNetwork& net = DesktopAdNetwork::Instance();
  // Atomic because the event handler runs on the network's thread while the test reads here.
  std::atomic<int> code{0};
  MaxSdkEvents watch;
  watch.onRewardedAdFailedToDisplay = [&](const std::string&, int c) { code = c; };
  const int token = net.Subscribe(watch);
  net.ShowRewardedAd("nothing-loaded");
  Frames(2);
  EXPECT_EQ(code, -23);
  EXPECT_FALSE(net.State().fullScreen);
  // The handler refers to the local variable code, so it must be gone before this function
  // returns.
  net.Unsubscribe(token);
}

TEST_F(DesktopAdNetworkTest, BannerAndMediumRectangleShowOnceFilledAndWanted) {
  DesktopAdNetwork& net = DesktopAdNetwork::Instance();
  std::vector<std::string> errors;
  net.Configure("banner", DesktopAdSettings::Parse("loadSeconds=0.5", errors));
  net.CreateBanner("banner", IMaxSdk::BannerPosition::BottomCenter);
  net.ShowBanner("banner");
  EXPECT_TRUE(net.State().banners.empty());  // still loading
  Frames(40);
  EXPECT_EQ(net.State().banners, std::vector<std::string>{"banner"});
  net.HideBanner("banner");
  EXPECT_TRUE(net.State().banners.empty());

  net.CreateMRec("native", 10, 20);
  Frames(70);
  EXPECT_TRUE(net.State().mrecs.empty());  // loaded, not asked to show
  net.UpdateMRecPosition("native", 30, 40);
  // The move made while hidden must stick: 30, 40 is expected, not the 10, 20 of creation.
  net.ShowMRec("native");
  auto mrecs = net.State().mrecs;
  ASSERT_EQ(mrecs.size(), 1u);
  EXPECT_EQ(mrecs[0].xDp, 30);
  EXPECT_EQ(mrecs[0].yDp, 40);
  net.CreateMRec("native", 30, 40);  // re-created: loads anew, hidden
  EXPECT_TRUE(net.State().mrecs.empty());
}

}  // namespace

namespace {

TEST(ShippedAdSources, TheDesktopNetworkSettingsOfTheShippedRecordReadCleanly) {
  auto text = engine::Resources::LoadText("Configs/GameConfig/GameConfig");
  ASSERT_TRUE(text);
  const auto doc = nlohmann::json::parse(*text);
  int sources = 0;
  for (const auto& record : doc.at("configs"))
    for (const auto& source : record.value("adConfigs", nlohmann::json::array())) {
      if (source.value("adID", "") != "max") continue;
      ++sources;
      std::vector<std::string> errors;
      DesktopAdSettings::Parse(source.value("extraInfo", ""), errors);
      // Comparing with an empty list makes a failure print the messages themselves.
      EXPECT_EQ(errors, std::vector<std::string>{});
    }
  // Without this, a config with no "max" source would pass with nothing checked.
  EXPECT_GT(sources, 0);
}

}  // namespace
