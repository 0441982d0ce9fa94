/*
 * Drives a SoundManager against a headless audio backend and checks which clips start, at what
 * volume, and which voices still sound. Commands go in through the manager and the GameSetting
 * switches; results are read back from the backend's record of plays, its live voices and the
 * manager's own lists. Two clocks matter: clips end as engine frame time advances, while the
 * spacing of collision sounds follows a wall clock that tests move by hand. The engine, settings,
 * resource root and backend are global, so the fixture resets them around each test.
 */
#include "screens/sound_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "game/game_setting.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/wall_clock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav.h"

using engine::Audio;
using engine::Engine;
using engine::GameObject;
using engine::LogCapture;

namespace {

// A manager on its own object, the generated clips, a headless backend on the
// frame loop and a hand-driven wall clock for the collision throttle.
class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::PlayerPrefs::UseMemoryStore();
    Engine::Instance().Reset();
    // The same seed for each test makes anything drawn from engine::Random repeat from run to run.
    engine::Random::InitState(7);
    headless_ = &Audio::UseHeadless();
    wall_.Set(1000);
    // The source captures this fixture, so TearDown has to replace it before the fixture is
    // destroyed. Seconds are cast down to system_clock ticks, which keeps fractions such as 0.03.
    engine::WallClock::SetSource([this] {
      return engine::WallClock::TimePoint(std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::duration<double>(wall_.Now())));
    });
    // Created last, so whatever the manager does on creation already meets the headless backend
    // and the manual clock.
    manager_ = GameObject::Create("SoundManager")->AddComponent<SoundManager>();
  }
  // The engine goes first, while the backend and clock its objects were using are still installed.
  void TearDown() override {
    Engine::Instance().Reset();
    engine::WallClock::UseSystemClock();
    GameSetting::ResetForTests();
    Audio::SetBackend(nullptr);
    engine::Resources::SetRoot("");
  }
  std::vector<std::string> Played() const {
    std::vector<std::string> out;
    for (const auto& p : headless_->played()) out.push_back(p.clip);
    return out;
  }
  // Volume of each voice still sounding, oldest first.
  std::vector<float> Volumes() const {
    std::vector<float> out;
    for (const auto& v : headless_->Voices()) out.push_back(v.volume);
    return out;
  }

  engine::ManualClock wall_;
  engine::HeadlessAudioBackend* headless_ = nullptr;
  SoundManager* manager_ = nullptr;
};

TEST_F(SoundManagerTest, BallCollisionSoundsAreSpacedByWallClockTime) {
  struct Case {
    std::vector<double> at;  // wall-clock offsets of the collisions
    size_t plays;
  } cases[] = {
      {{0, 0.03}, 1},
      {{0, 0.06}, 2},
      {{0, 0.03, 0.06, 0.08}, 2},  // a dropped sound does not restart the wait
      {{0, -10, -9.99}, 2},  // the clock set back plays at once, then spaces again
      {{0, 0.2, 0.4}, 3},
  };
  // In the third case the sound at 0.03 is dropped and the one at 0.06 plays, being 0.06 after the
  // last play. The one at 0.08 comes only 0.02 after that and is dropped, giving 2. Had the
  // dropped sound restarted the wait, 0.06 would have been just 0.03 late.
  for (const Case& c : cases) {
    // Minus infinity makes the wait since the last play endless, so the first collision of a case
    // sounds. Otherwise the second case would open at 5000, zero seconds after the first case's
    // play.
    manager_->lastPlayBallColliderTime = -std::numeric_limits<double>::infinity();
    headless_->ClearPlayed();
    for (double offset : c.at) {
      wall_.Set(5000 + offset);
      manager_->PlaySound(SoundManager::ballCollider);
    }
    EXPECT_EQ(headless_->played().size(), c.plays) << c.at.size() << " collisions";
  }
  // Frame time does not count: without real time passing, nothing more plays.
  Engine::Instance().Advance(1.0);
  manager_->PlaySound(SoundManager::ballCollider);
  // The wall clock still stands at 5000.4, the moment of the last case's third play, so the count
  // stays at three.
  EXPECT_EQ(headless_->played().size(), 3u);
}

TEST_F(SoundManagerTest, ThrottleFollowsTheIntervalSettingAndOnlyCollisions) {
  // A gap of 0.06 is enough under the default interval, as the test above shows, but not under
  // 0.1. The two clicks share one instant and both play.
  GameSetting::BallColliderInterval = 0.1f;
  manager_->PlaySound(SoundManager::ballCollider);
  wall_.Advance(0.06);
  manager_->PlaySound(SoundManager::ballCollider);
  manager_->PlaySound("click");
  manager_->PlaySound("click");
  EXPECT_EQ(Played(), (std::vector<std::string>{"Sounds/ballCollider", "Sounds/click", "Sounds/click"}));
}

TEST_F(SoundManagerTest, BusyPlayersGrowThePoolAndTheLastIdleOneIsReused) {
  // No frame time passes between these calls, so each clip is still sounding when the next one
  // starts.
  for (int i = 0; i < 3; ++i) manager_->PlaySound(SoundManager::win);
  ASSERT_EQ(manager_->audioSources.size(), 3u);
  manager_->PlaySound(SoundManager::win);  // three busy: a fourth player
  ASSERT_EQ(manager_->audioSources.size(), 4u);
  for (auto* s : manager_->audioSources) EXPECT_EQ(s->gameObject(), manager_->gameObject());

  Engine::Instance().Advance(2.0);  // every "win" has ended
  for (auto* s : manager_->audioSources) EXPECT_FALSE(s->isPlaying());
  manager_->PlaySound("click");
  manager_->PlaySound("click");
  EXPECT_EQ(manager_->audioSources.size(), 4u);
  // The first click takes the last idle player, index 3; the second finds that one busy and takes
  // index 2, leaving index 1 idle.
  EXPECT_TRUE(manager_->audioSources[3]->isPlaying());
  EXPECT_TRUE(manager_->audioSources[2]->isPlaying());
  EXPECT_FALSE(manager_->audioSources[1]->isPlaying());
}

TEST_F(SoundManagerTest, PlaysAtTheGivenVolumeAndTheClickAtNineTenths) {
  manager_->PlaySound(SoundManager::getBall, 0.4f);
  manager_->PlayButtonClickSound();
  ASSERT_EQ(headless_->played().size(), 2u);
  EXPECT_EQ(headless_->played()[0].clip, "Sounds/getBall");
  EXPECT_FLOAT_EQ(headless_->played()[0].volume, 0.4f);
  EXPECT_EQ(headless_->played()[1].clip, "Sounds/click");
  EXPECT_FLOAT_EQ(headless_->played()[1].volume, 0.9f);
}

TEST_F(SoundManagerTest, SoundSwitchMutesEffectsAtOnceAndMusicFollowsOnlyItsOwn) {
  manager_->LoadBGMusicAudioClips();
  ASSERT_EQ(manager_->bgMusicAudioClips.size(), 2u);
  // Music starts before the effects, so it stays at the front of Volumes() through the whole test.
  manager_->PlayRandomBGMusic();
  manager_->PlaySound(SoundManager::win);
  manager_->PlaySound(SoundManager::lose, 0.5f);
  EXPECT_EQ(Volumes(), (std::vector<float>{0.5f, 1.0f, 0.5f}));

  GameSetting::IsSoundMute(true);
  EXPECT_EQ(Volumes(), (std::vector<float>{0.5f, 0.0f, 0.0f}));  // effects silent, music on
  // A sound started while muted still gets a voice, at volume zero. That voice is the last 1.0 in
  // the list once sound is switched back on.
  manager_->PlaySound(SoundManager::ray);
  EXPECT_FLOAT_EQ(Volumes().back(), 0.0f);

  GameSetting::IsMusicMute(true);
  EXPECT_FLOAT_EQ(Volumes().front(), 0.0f);
  GameSetting::IsSoundMute(false);
  // Each effect returns to the volume it was started with, so muting must not overwrite it.
  EXPECT_EQ(Volumes(), (std::vector<float>{0.0f, 1.0f, 0.5f, 1.0f}));  // music stays muted
  GameSetting::IsMusicMute(false);
  EXPECT_FLOAT_EQ(Volumes().front(), 0.5f);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Sound"), 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Music"), 1);
}

TEST_F(SoundManagerTest, AMissingClipIsReportedOnceAndCachedAsMissing) {
  LogCapture log;
  manager_->PlaySound("noSuchSound");
  EXPECT_TRUE(log.Contains("音频未找到noSuchSound"));
  EXPECT_TRUE(headless_->played().empty());
  // The entry is counted before it is read, because operator[] would itself insert a null for an
  // absent key.
  ASSERT_EQ(manager_->audioClips.count("noSuchSound"), 1u);
  EXPECT_EQ(manager_->audioClips["noSuchSound"], nullptr);

  // Even once the file appears, the cached miss stands: no second look, no second line.
  bvtest::TempDir dir;
  bvtest::WriteFile(dir / "Sounds/noSuchSound.wav", bvtest::WavBytes(44100, 1, 441));
  engine::Resources::SetRoot(dir.path());
  // A second capture, so the line logged by the first miss does not count here.
  LogCapture again;
  EXPECT_EQ(manager_->GetSound("noSuchSound"), nullptr);
  manager_->PlaySound("noSuchSound");
  EXPECT_TRUE(again.Lines().empty());
}

TEST_F(SoundManagerTest, LoadedClipsComeFromTheCache) {
  auto first = manager_->GetSound(SoundManager::ray);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name(), "Sounds/ray");
  EXPECT_EQ(manager_->GetSound(SoundManager::ray), first);
}

TEST_F(SoundManagerTest, BackgroundMusicLoopsAtHalfVolumeOnItsOwnObject) {
  manager_->PlayRandomBGMusic();  // no tracks: nothing at all
  EXPECT_FALSE(manager_->bgMusicSource);
  EXPECT_EQ(engine::Scene::Current().FindObjectOfType<engine::AudioSource>(), nullptr);

  GameSetting::IsMusicMute(true);
  manager_->LoadBGMusicAudioClips();
  manager_->PlayRandomBGMusic();
  ASSERT_TRUE(manager_->bgMusicSource);
  EXPECT_EQ(manager_->bgMusicSource->gameObject()->name(), "bgMusicSource");
  ASSERT_EQ(headless_->played().size(), 1u);
  EXPECT_TRUE(headless_->played()[0].loop);
  EXPECT_FLOAT_EQ(headless_->played()[0].volume, 0.0f);  // muted from the start
  // Muting acts on what the backend hears; the source keeps its own 0.5 for when music comes back.
  EXPECT_FLOAT_EQ(manager_->bgMusicSource->volume(), 0.5f);

  Engine::Instance().Advance(30);  // longer than either track: it loops
  EXPECT_TRUE(manager_->bgMusicSource->isPlaying());
  manager_->PauseBGMusic();
  EXPECT_FALSE(manager_->bgMusicSource->isPlaying());
  manager_->UnPauseBGMuisc();
  EXPECT_TRUE(manager_->bgMusicSource->isPlaying());
  manager_->StopBGMusic();
  EXPECT_FALSE(manager_->bgMusicSource->isPlaying());

  // Each start picks one of the tracks; over many starts both come up, and
  // only one track ever sounds at a time.
  std::set<std::string> picked;
  for (int i = 0; i < 40; ++i) {
    manager_->PlayRandomBGMusic();
    picked.insert(manager_->bgMusicSource->clip->name());
    // Every start has to replace the running track, or voices would pile up over the forty rounds.
    EXPECT_EQ(headless_->activeVoices(), 1);
  }
  EXPECT_EQ(picked, (std::set<std::string>{"Sounds/bg_1", "Sounds/bg_2"}));
}

TEST_F(SoundManagerTest, TheNewestManagerReplacesTheEarlierOne) {
  EXPECT_EQ(SoundManager::Instance(), manager_);
  // The Ref turns false when its object is destroyed, which a raw pointer could not show.
  engine::Ref<GameObject> earlierObject(manager_->gameObject());
  auto* newer = GameObject::Create("SoundManager2")->AddComponent<SoundManager>();
  EXPECT_EQ(SoundManager::Instance(), newer);
  // Destruction may wait for the end of a frame, so one is run first. From here manager_ must not
  // be used.
  Engine::Instance().Step(0.01);
  EXPECT_FALSE(earlierObject);
  // The destroyed manager is no longer called by the switches.
  newer->PlaySound("click");
  GameSetting::IsSoundMute(true);
  EXPECT_EQ(Volumes(), (std::vector<float>{0.0f}));
}

}  // namespace
