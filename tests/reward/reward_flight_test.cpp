// Coin flights into the balance displays: how many coins, when the end
// actions run, and that a flight cut short still runs its end action.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/ui/rect_transform.h"
#include "reward/gold_move_manager.h"
#include "reward/red_packet_red_move_manager.h"
#include "reward/reward_flight.h"

namespace {

class RewardFlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Engine::Instance().Reset();
    reward_flight::PlaySound() = [this](const std::string& name) { sounds.push_back(name); };
    reward_flight::WorldToScreen() = [](engine::Vec3 w) { return engine::Vec3{540 + w.x * 100, 960 + w.y * 100, 0}; };
    root = engine::CreateUIObject("Root", nullptr);
    from = engine::CreateUIObject("From", root);
    from->transform().position({200, 300, 0});
    to = engine::CreateUIObject("To", root);
    to->transform().position({900, 1700, 0});
  }
  void TearDown() override {
    RedPacketRedMoveManager::target() = {};
    reward_flight::PlaySound() = {};
    reward_flight::WorldToScreen() = {};
    engine::Engine::Instance().Reset();
  }
  void Frames(double seconds) {
    for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5); i < n; ++i) engine::Engine::Instance().Step(1.0 / 60);
  }

  engine::GameObject* root = nullptr;
  engine::GameObject* from = nullptr;
  engine::GameObject* to = nullptr;
  std::vector<std::string> sounds;
};

TEST_F(RewardFlightTest, CoinPathsBendThroughTheBoardsHorizontalLine) {
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    engine::Random::InitState(seed);
    auto points = reward_flight::CoinPath({200, 300, 0}, {900, 1700, 0});
    ASSERT_EQ(points.size(), 10u);
    EXPECT_EQ(points.back(), (engine::Vec3{900, 1700, 0}));
    // Halfway: a quarter of each end plus half the control point, whose
    // height is the board centre's (960) and whose x is 340..640.
    const engine::Vec3 mid = points[4];
    const float controlX = (mid.x - 0.25f * 200 - 0.25f * 900) / 0.5f;
    const float controlY = (mid.y - 0.25f * 300 - 0.25f * 1700) / 0.5f;
    EXPECT_NEAR(controlY, 960, 0.1);
    const float a = (controlX - 540) / 100;
    EXPECT_NEAR(a, std::round(a), 1e-3);
    EXPECT_GE(a, -2.0f);
    EXPECT_LE(a, 1.0f);
  }
}

TEST_F(RewardFlightTest, ABurstRunsItsEndActionOncePerCoinAndReusesItsCoins) {
  auto* burst = root->AddComponent<GoldMoveManager>();
  int landed = 0;
  for (uint64_t seed : {3u, 4u, 5u}) {
    engine::Random::InitState(seed);
    landed = 0;
    sounds.clear();
    burst->Init(from, to, [&] { ++landed; });
    Frames(0.05);
    EXPECT_EQ(landed, 0);
    Frames(3.0);
    EXPECT_GE(landed, 5);
    EXPECT_LE(landed, 9);
    EXPECT_EQ(burst->coinsInFlight(), 0);
    EXPECT_EQ(sounds, std::vector<std::string>(landed, "getDiamondReward"));
    // The pool holds as many coins as the biggest burst so far, all hidden.
    EXPECT_LE(burst->golds().size(), 9u);
    EXPECT_GE(burst->golds().size(), static_cast<size_t>(landed));
    for (const auto& coin : burst->golds()) EXPECT_FALSE(coin->activeSelf());
  }
}

TEST_F(RewardFlightTest, AFlightEndsOnceAfterItsLastCoinAndEachFlightKeepsItsOwnEnd) {
  RedPacketRedMoveManager::target() = [this] { return to; };
  RedPacketRedMoveManager* m = RedPacketRedMoveManager::Instance();
  int first = 0, second = 0;
  m->AddGold({200, 300, 0}, [&] { ++first; });
  Frames(0.3);
  m->AddGold({500, 300, 0}, [&] { ++second; });
  EXPECT_EQ(m->flightsRunning(), 2);
  // No flight ends before its last coin (at least 5 x 0.1 s) has flown 1.5 s.
  Frames(1.6);
  EXPECT_EQ(first + second, 0);
  Frames(1.5);
  EXPECT_EQ(first, 1);
  Frames(0.6);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(m->flightsRunning(), 0);
  // Every coin made for the flights is gone again.
  EXPECT_EQ(root->childCount(), 2);
}

TEST_F(RewardFlightTest, WithoutAGoldDisplayGoldIsCreditedAtOnce) {
  int done = 0;
  RedPacketRedMoveManager::Instance()->AddGold({1, 2, 0}, [&] { ++done; });
  EXPECT_EQ(done, 1);
  RedPacketRedMoveManager::target() = [] { return static_cast<engine::GameObject*>(nullptr); };
  RedPacketRedMoveManager::Instance()->AddGold({1, 2, 0}, [&] { ++done; });
  EXPECT_EQ(done, 2);
}

TEST_F(RewardFlightTest, AFlightCutShortStillEnds) {
  RedPacketRedMoveManager::target() = [this] { return to; };
  int done = 0;
  // The display goes away mid-flight: the remaining coins are skipped.
  RedPacketRedMoveManager::Instance()->AddGold({200, 300, 0}, [&] { ++done; });
  Frames(0.25);
  engine::Destroy(to);
  Frames(1.7);
  EXPECT_EQ(done, 1);
  // The manager itself goes away mid-flight: the end action runs then.
  to = engine::CreateUIObject("To2", root);
  RedPacketRedMoveManager::Instance()->AddGold({200, 300, 0}, [&] { ++done; });
  Frames(0.5);
  engine::Destroy(RedPacketRedMoveManager::Instance()->gameObject());
  Frames(0.1);
  EXPECT_EQ(done, 2);
}

}  // namespace
