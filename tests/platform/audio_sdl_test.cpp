// The SDL2_mixer backend on SDL's dummy driver (no device needed), and the
// fallback when no driver can open a device.
#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/log.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav.h"

namespace {

// Runs the real mixer backend under environment overrides scoped to each test: voices are started,
// paused, stopped and counted on a dummy driver, then a driver that cannot exist forces the
// headless choice. Play hands out a positive id for each voice, and the later calls address the
// voice by that id.
TEST(SdlAudioBackendTest, PlaysPausesAndStopsVoicesOnTheDummyDriver) {
  bvtest::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  std::string error;
  auto backend = engine::MakeSdlAudioBackend(&error);
  if (!backend) GTEST_SKIP() << "SDL has no dummy audio driver here: " << error;
  EXPECT_STREQ(backend->name(), "sdl2_mixer");

  bvtest::TempDir dir;
  // Thirty seconds of audio, so no voice ends by itself during the test and an inactive one must
  // have been stopped.
  bvtest::WriteFile(dir / "long.wav", bvtest::WavBytes(44100, 1, 44100 * 30));
  engine::AudioClip clip("Sounds/long", dir / "long.wav", 30, 44100, 1);
  int a = backend->Play(clip, 0.5f, false);
  int b = backend->Play(clip, 1.0f, true);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(a, b);
  EXPECT_TRUE(backend->IsActive(a));
  backend->SetPaused(a, true);
  EXPECT_TRUE(backend->IsActive(a));  // paused is not ended
  backend->SetVolume(a, 0.0f);
  backend->Stop(a);
  EXPECT_FALSE(backend->IsActive(a));
  EXPECT_TRUE(backend->IsActive(b));
  // Many at once: the mixer grows instead of dropping sounds.
  std::vector<int> voices;
  for (int i = 0; i < 40; ++i) voices.push_back(backend->Play(clip, 0.1f, false));
  for (int v : voices) EXPECT_TRUE(backend->IsActive(v));
  backend->StopAll();
  EXPECT_FALSE(backend->IsActive(b));

  bvtest::WriteFile(dir / "bad.wav", "RIFF....WAVEjunk");
  engine::AudioClip bad("Sounds/bad", dir / "bad.wav", 1, 44100, 1);
  engine::Log::SetEcho(false);
  engine::LogCapture log;
  // The clip object is built from given figures without complaint; the broken data shows only when
  // Play decodes it, and 0 is the id for no voice.
  EXPECT_EQ(backend->Play(bad, 1.0f, false), 0);
  EXPECT_TRUE(log.ContainsSubstring("Audio: cannot decode"));
}

TEST(SdlAudioBackendTest, WithoutADeviceTheEngineGoesHeadlessWithOneInfoLine) {
  bvtest::ScopedEnv audio("BRICKVOLLEY_AUDIO", std::nullopt);
  bvtest::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  engine::Log::SetEcho(false);
  engine::LogCapture log;
  engine::Audio::SetBackend(nullptr);
  EXPECT_STREQ(engine::Audio::Backend().name(), "headless");
  // A second request must not probe and log again; the count below covers both calls.
  engine::Audio::Backend();
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.ContainsSubstring("Audio: no audio device"));
  engine::Audio::SetBackend(nullptr);
}

}  // namespace
