/*
 * Exercises audio from file headers up to sources, without a sound device. Generated WAV and Ogg
 * bytes go into a temporary assets root, clips are loaded from there by resource path, and sources
 * play them on a headless backend whose voices move on as the engine's frames advance. The later
 * tests drop that backend, hold the device, and check that voices tracked meanwhile move to the
 * one opened on release. Engine, Audio and Resources are global, so the fixture sets them up and
 * puts them back around each test.
 */
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav.h"

using engine::Audio;
using engine::AudioBackend;
using engine::AudioFileInfo;
using engine::AudioSource;
using engine::Engine;
using engine::GameObject;
using engine::HeadlessAudioBackend;
using engine::LogCapture;
using engine::Resources;

namespace {

TEST(AudioFileInfoTest, ReadsLengthAndFormatFromHeaders) {
  bvtest::TempDir dir;
  // Length is frames divided by frequency, whatever the channel count: 22050 frames at 44100 Hz
  // give 0.5 s, and 22050 stereo frames at 22050 Hz give 1.0 s.
  struct Case {
    std::string name, bytes;
    double length;
    int frequency, channels;
  } cases[] = {
      {"mono.wav", bvtest::WavBytes(44100, 1, 22050), 0.5, 44100, 1},
      {"stereo.wav", bvtest::WavBytes(22050, 2, 22050), 1.0, 22050, 2},
      {"list.wav", bvtest::WavBytes(8000, 1, 2000, true), 0.25, 8000, 1},
      {"float.wav", bvtest::WavBytes(48000, 2, 12000, false, 3, 32), 0.25, 48000, 2},
      {"vorbis.ogg", bvtest::OggVorbisBytes(44100, 2, 88200), 2.0, 44100, 2},
  };
  for (const Case& c : cases) {
    bvtest::WriteFile(dir / c.name, c.bytes);
    AudioFileInfo info;
    std::string error;
    ASSERT_TRUE(engine::ReadAudioFileInfo(dir / c.name, &info, &error)) << c.name << ": " << error;
    EXPECT_DOUBLE_EQ(info.length, c.length) << c.name;
    EXPECT_EQ(info.frequency, c.frequency) << c.name;
    EXPECT_EQ(info.channels, c.channels) << c.name;
  }
}

TEST(AudioFileInfoTest, RejectsWhatIsNoSupportedClip) {
  bvtest::TempDir dir;
  std::string wav = bvtest::WavBytes(44100, 1, 100);
  // The RIFF header takes 12 bytes and the fmt chunk 24, so cutting at 36 ends the file just where
  // the data chunk would begin.
  std::string noData = wav.substr(0, 36);  // header and fmt, no data chunk
  std::string badRate = wav;
  // Bytes 24 to 27 of a WAV header hold the sample rate. A rate of zero has to be refused, since
  // the length is a division by it.
  badRate[24] = badRate[25] = badRate[26] = badRate[27] = 0;
  // Format tag 2 with 4 bits per sample is refused, while tag 3 with 32 bits is accepted in the
  // test above.
  std::string adpcm = bvtest::WavBytes(44100, 1, 100, false, 2, 4);
  std::string unknownOgg = bvtest::OggPage(0, std::string(40, 'z'));
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"empty", ""}, {"text", "hello world"}, {"nodata", noData}, {"badrate", badRate},
           {"adpcm", adpcm}, {"unknown.ogg", unknownOgg + std::string(40, 'q')}}) {
    bvtest::WriteFile(dir / name, bytes);
    AudioFileInfo info;
    std::string error;
    EXPECT_FALSE(engine::ReadAudioFileInfo(dir / name, &info, &error)) << name;
    // Each refusal must also give a reason, which callers can put in their log line.
    EXPECT_FALSE(error.empty()) << name;
  }
  AudioFileInfo info;
  std::string error;
  EXPECT_FALSE(engine::ReadAudioFileInfo(dir / "absent.wav", &info, &error));
}

// Clips under a private assets root, a headless backend on the frame loop.
class AudioSourceTest : public ::testing::Test {
 protected:
  // The engine is reset before the source is created, as the reset clears its objects. Both raw
  // pointers only observe: the source belongs to its game object, and the backend to Audio.
  void SetUp() override {
    engine::Log::SetEcho(false);
    Engine::Instance().Reset();
    Resources::SetRoot(dir_.path());
    bvtest::WriteFile(dir_ / "Sounds/half.wav", bvtest::WavBytes(44100, 1, 22050));    // 0.5 s
    bvtest::WriteFile(dir_ / "Sounds/tenth.wav", bvtest::WavBytes(44100, 1, 4410));    // 0.1 s
    bvtest::WriteFile(dir_ / "Sounds/music.ogg", bvtest::OggVorbisBytes(44100, 2, 88200));  // 2 s
    headless_ = &Audio::UseHeadless();
    source_ = GameObject::Create("speaker")->AddComponent<AudioSource>();
  }
  // Objects go first, while the backend their voices play on is still in place. The root is put
  // back before the temporary directory, a fixture member, is destroyed.
  void TearDown() override {
    Engine::Instance().Reset();
    Audio::SetBackend(nullptr);
    Resources::SetRoot("");
  }
  // Advances in steps of 0.01 s, so voice ends and positions are exact only to about a frame. The
  // tests check at least 0.05 s away from a clip's end and allow 0.02 s on positions.
  void Frames(double seconds) { Engine::Instance().Advance(seconds, 0.01); }

  bvtest::TempDir dir_;
  HeadlessAudioBackend* headless_ = nullptr;
  AudioSource* source_ = nullptr;
};

TEST_F(AudioSourceTest, LoadsClipsByResourcePathWithTheirLength) {
  auto half = Audio::LoadClip("Sounds/half");
  ASSERT_TRUE(half);
  EXPECT_EQ(half->name(), "Sounds/half");
  EXPECT_DOUBLE_EQ(half->length(), 0.5);
  auto music = Audio::LoadClip("Sounds/music");
  ASSERT_TRUE(music);
  EXPECT_DOUBLE_EQ(music->length(), 2.0);

  LogCapture quiet;
  EXPECT_EQ(Audio::LoadClip("Sounds/none"), nullptr);
  EXPECT_TRUE(quiet.Lines().empty());  // a missing clip is the caller's to report

  // A file that exists but cannot be read is handled differently from a missing one: the result is
  // null in both cases, but this one is logged.
  bvtest::WriteFile(dir_ / "Sounds/broken.wav", "RIFF....WAVEjunk");
  LogCapture log;
  EXPECT_EQ(Audio::LoadClip("Sounds/broken"), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("Audio: cannot load"));
}

TEST_F(AudioSourceTest, PlayRunsForTheClipsLengthOnUnscaledTime) {
  source_->clip = Audio::LoadClip("Sounds/half");
  engine::Time::timeScale(0);  // game pause does not stop sounds
  source_->Play();
  EXPECT_TRUE(source_->isPlaying());
  // With the time scale at 0, only unscaled time can bring the 0.5 s clip to its end: it still
  // plays at 0.45 s and is over at 0.55 s.
  Frames(0.45);
  EXPECT_TRUE(source_->isPlaying());
  Frames(0.1);
  EXPECT_FALSE(source_->isPlaying());
  engine::Time::timeScale(1);
}

TEST_F(AudioSourceTest, LoopingPlaysOnAndWraps) {
  source_->clip = Audio::LoadClip("Sounds/half");
  source_->loop = true;
  source_->Play();
  Frames(1.2);
  EXPECT_TRUE(source_->isPlaying());
  auto voices = headless_->Voices();
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_TRUE(voices[0].loop);
  EXPECT_NEAR(voices[0].position, 0.2, 0.02);  // 1.2 s into a 0.5 s loop
  source_->Stop();
  EXPECT_FALSE(source_->isPlaying());
  EXPECT_EQ(headless_->activeVoices(), 0);
}

TEST_F(AudioSourceTest, PauseHoldsThePositionUntilUnPause) {
  source_->clip = Audio::LoadClip("Sounds/half");
  source_->Play();
  Frames(0.3);
  source_->Pause();
  EXPECT_FALSE(source_->isPlaying());
  // Four times the clip's length passes here, so a voice that kept counting while paused would be
  // gone instead of standing at 0.3 s.
  Frames(2);
  ASSERT_EQ(headless_->Voices().size(), 1u);
  EXPECT_TRUE(headless_->Voices()[0].paused);
  EXPECT_NEAR(headless_->Voices()[0].position, 0.3, 0.02);
  source_->UnPause();
  EXPECT_TRUE(source_->isPlaying());
  // Playing time resumes from 0.3 s: 0.45 s is still inside the clip, 0.55 s is past its end.
  Frames(0.15);
  EXPECT_TRUE(source_->isPlaying());
  Frames(0.1);
  EXPECT_FALSE(source_->isPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapAndKeepTheSourceBusyUntilTheLastEnds) {
  auto tenth = Audio::LoadClip("Sounds/tenth");
  auto half = Audio::LoadClip("Sounds/half");
  source_->PlayOneShot(half);
  Frames(0.2);
  source_->PlayOneShot(tenth);
  source_->PlayOneShot(tenth);
  EXPECT_EQ(headless_->activeVoices(), 3);
  // Now at 0.35 s. The short clips began at 0.2 s and ended at 0.3 s, while the first runs until
  // 0.5 s and alone keeps the source busy.
  Frames(0.15);
  EXPECT_EQ(headless_->activeVoices(), 1);  // both short ones ended
  EXPECT_TRUE(source_->isPlaying());
  Frames(0.2);
  EXPECT_FALSE(source_->isPlaying());
  // played() is a record of every start and keeps voices that have ended, unlike Voices(), which
  // lists the current ones.
  ASSERT_EQ(headless_->played().size(), 3u);
  EXPECT_EQ(headless_->played()[0].clip, "Sounds/half");
  EXPECT_EQ(headless_->played()[1].clip, "Sounds/tenth");
  EXPECT_FALSE(headless_->played()[0].loop);
}

TEST_F(AudioSourceTest, PlayRestartsOnlyTheMainVoice) {
  source_->clip = Audio::LoadClip("Sounds/half");
  source_->PlayOneShot(Audio::LoadClip("Sounds/music"));
  source_->Play();
  Frames(0.3);
  source_->Play();  // restart: the main voice starts over, the one-shot goes on
  EXPECT_EQ(headless_->activeVoices(), 2);
  // At 0.7 s the restarted voice is 0.4 s into its clip; without the restart it would have ended
  // at 0.5 s. By 0.9 s it is over, and the 2 s one-shot remains.
  Frames(0.4);
  EXPECT_EQ(headless_->activeVoices(), 2);
  Frames(0.2);
  EXPECT_EQ(headless_->activeVoices(), 1);
}

TEST_F(AudioSourceTest, MuteAndVolumeReachEveryVoiceAtOnce) {
  auto music = Audio::LoadClip("Sounds/music");
  auto volumes = [&] {
    std::vector<float> out;
    for (const auto& v : headless_->Voices()) out.push_back(v.volume);
    return out;
  };
  source_->volume(0.8f);
  source_->clip = music;
  source_->Play();
  source_->PlayOneShot(music, 0.5f);
  // A voice's volume is the source's volume times the scale given to its one-shot: 0.8 * 0.5 =
  // 0.4. Halving is exact in binary, so the floats can be compared with ==.
  EXPECT_EQ(volumes(), (std::vector<float>{0.8f, 0.4f}));

  source_->mute(true);
  EXPECT_EQ(volumes(), (std::vector<float>{0.0f, 0.0f}));
  source_->PlayOneShot(music);
  // A one-shot begun while muted still gets a voice, which starts at volume 0 and becomes audible
  // on unmuting.
  EXPECT_EQ(volumes(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_FLOAT_EQ(headless_->played().back().volume, 0.0f);
  EXPECT_TRUE(source_->isPlaying());  // muted sources keep playing silently

  source_->mute(false);
  source_->volume(0.5f);
  // The scales 1, 0.5 and 1 must survive the mute separately from the volume in effect. Working
  // back from the muted zeros could not give 0.5, 0.25 and 0.5.
  EXPECT_EQ(volumes(), (std::vector<float>{0.5f, 0.25f, 0.5f}));
  source_->volume(7.0f);  // out of range: clamped
  EXPECT_FLOAT_EQ(source_->volume(), 1.0f);
}

TEST_F(AudioSourceTest, DestroyingTheObjectStopsItsVoices) {
  source_->PlayOneShot(Audio::LoadClip("Sounds/music"));
  source_->PlayOneShot(Audio::LoadClip("Sounds/half"));
  EXPECT_EQ(headless_->activeVoices(), 2);
  engine::Destroy(source_->gameObject());
  // One frame lets the engine carry out the destruction before the voices are counted.
  Frames(0.01);
  EXPECT_EQ(headless_->activeVoices(), 0);
}

TEST_F(AudioSourceTest, AMissingClipPlaysNothing) {
  // No clip has been assigned, so Play has nothing to start; neither call may leave a record in
  // played().
  source_->Play();
  source_->PlayOneShot(nullptr);
  EXPECT_FALSE(source_->isPlaying());
  EXPECT_TRUE(headless_->played().empty());
}

}  // namespace

// Held, nothing opens a device: voices are tracked as headless ones are.
// Released, the device gets the voices still sounding (and only those), in
// their state, and the sources' ids go on reaching them there.
TEST_F(AudioSourceTest, AHeldDeviceOpensOnReleaseWithTheVoicesStillSounding) {
  bvtest::ScopedEnv audio("BRICKVOLLEY_AUDIO", std::nullopt);
  // Replaces the fixture's backend, so headless_ must not be used from here on; the test looks at
  // voices through the sources and the new device.
  Audio::SetBackend(nullptr);
  Audio::HoldDevice(true);
  auto* effects = GameObject::Create("effects")->AddComponent<AudioSource>();
  auto* voice = GameObject::Create("voice")->AddComponent<AudioSource>();
  source_->clip = Audio::LoadClip("Sounds/music");
  source_->loop = true;
  source_->volume(0.8f);
  source_->Play();
  effects->PlayOneShot(Audio::LoadClip("Sounds/tenth"));  // over before the release
  voice->PlayOneShot(Audio::LoadClip("Sounds/half"));
  // A paused voice still counts as sounding, so it has to move to the device and arrive there
  // paused.
  voice->Pause();
  Frames(0.2);
  EXPECT_TRUE(source_->isPlaying());
  EXPECT_FALSE(effects->isPlaying());
  EXPECT_EQ(Audio::Backend().name(), std::string("headless"));

  HeadlessAudioBackend* device = nullptr;
  int opened = 0;
  // The opener hands over ownership and keeps a raw pointer for the checks below; the counter
  // shows how often it was called.
  Audio::HoldDevice(false, [&](std::string*) {
    ++opened;
    auto d = std::make_unique<HeadlessAudioBackend>();
    device = d.get();
    return d;
  });
  ASSERT_EQ(opened, 1);
  ASSERT_NE(device, nullptr);
  // Two of the three sounds are passed on, in the order they were started; the 0.1 s effect ended
  // during the 0.2 s of frames.
  ASSERT_EQ(device->played().size(), 2u);
  EXPECT_EQ(device->played()[0].clip, "Sounds/music");
  EXPECT_TRUE(device->played()[0].loop);
  EXPECT_FLOAT_EQ(device->played()[0].volume, 0.8f);
  EXPECT_EQ(device->played()[1].clip, "Sounds/half");
  auto voices = device->Voices();
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_FALSE(voices[0].paused);
  EXPECT_TRUE(voices[1].paused);

  source_->volume(0.25f);
  EXPECT_FLOAT_EQ(device->Voices()[0].volume, 0.25f);
  voice->UnPause();
  EXPECT_TRUE(voice->isPlaying());
  // Removes the music voice, which moves the paused-then-resumed one to index 0.
  source_->Stop();
  ASSERT_EQ(device->Voices().size(), 1u);
  EXPECT_EQ(device->Voices()[0].clip, "Sounds/half");
  effects->PlayOneShot(Audio::LoadClip("Sounds/tenth"));
  EXPECT_EQ(device->played().back().clip, "Sounds/tenth");
  // This opener would yield no device, but the count stays at 1 because a release after the first
  // does not call it.
  Audio::HoldDevice(false, [&](std::string*) {
    ++opened;
    return nullptr;
  });
  EXPECT_EQ(opened, 1);  // opened once
}

TEST_F(AudioSourceTest, AHeldDeviceThatCannotOpenKeepsTrackingTheVoices) {
  bvtest::ScopedEnv audio("BRICKVOLLEY_AUDIO", std::nullopt);
  Audio::SetBackend(nullptr);
  Audio::HoldDevice(true);
  source_->clip = Audio::LoadClip("Sounds/half");
  source_->Play();
  LogCapture log;
  Audio::HoldDevice(false, [](std::string* error) {
    *error = "no such device";
    return std::unique_ptr<AudioBackend>();
  });
  EXPECT_TRUE(log.ContainsSubstring("Audio: no audio device (no such device)"));
  EXPECT_TRUE(source_->isPlaying());
  // The voice keeps its timing after the failed opening: still playing at 0.45 s of 0.5 s, over at
  // 0.55 s.
  Frames(0.45);
  EXPECT_TRUE(source_->isPlaying());
  Frames(0.1);
  EXPECT_FALSE(source_->isPlaying());
}

// Released in the background, the device opens on a thread of its own: the
// caller never waits for it, sounds started meanwhile are tracked, and once
// it is up they move onto it. With nothing chosen before the release, the
// backend is chosen then, so a first sound after it cannot open the device
// on the caller's thread either.
TEST_F(AudioSourceTest, ADeviceOpenedInTheBackgroundTakesTheVoicesStartedMeanwhile) {
  for (const bool chosenBefore : {true, false}) {
    SCOPED_TRACE(chosenBefore ? "a sound played while held" : "nothing played while held");
    bvtest::ScopedEnv audio("BRICKVOLLEY_AUDIO", std::nullopt);
    Audio::SetBackend(nullptr);
    Audio::HoldDevice(true);
    source_->clip = Audio::LoadClip("Sounds/music");
    source_->loop = true;
    if (chosenBefore) source_->Play();

    // The promise is a gate: the opener blocks on it, so the checks made before set_value see a
    // device that is certainly not open yet, without relying on sleeps.
    std::promise<void> mayOpen;
    std::shared_future<void> allowed = mayOpen.get_future().share();
    HeadlessAudioBackend* device = nullptr;
    // Atomic because the opener's thread writes it while this thread reads it. The plain device
    // pointer is read only after WaitForDevice.
    std::atomic<int> opened{0};
    Audio::ReleaseDeviceInBackground([&, allowed](std::string*) {
      allowed.wait();  // the device takes its time
      ++opened;
      auto d = std::make_unique<HeadlessAudioBackend>();
      device = d.get();
      return d;
    });
    if (!chosenBefore) source_->Play();
    auto* effects = GameObject::Create("effects")->AddComponent<AudioSource>();
    effects->PlayOneShot(Audio::LoadClip("Sounds/half"));
    Frames(0.2);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(Audio::Backend().name(), std::string("headless"));  // tracking
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_TRUE(effects->isPlaying());

    // The gate must be opened before the wait, or the opener would never finish and WaitForDevice
    // would have nothing to return for.
    mayOpen.set_value();
    Audio::WaitForDevice();
    EXPECT_EQ(opened, 1);
    ASSERT_NE(device, nullptr);
    // Both voices are still sounding: the music loops, and the 0.5 s clip is only 0.2 s in.
    ASSERT_EQ(device->played().size(), 2u);
    EXPECT_EQ(device->played()[0].clip, "Sounds/music");
    EXPECT_EQ(device->played()[1].clip, "Sounds/half");
    source_->Stop();
    ASSERT_EQ(device->Voices().size(), 1u);  // the source's id reaches its voice on the device
    Audio::HoldDevice(false);                // a later release opens nothing more
    Audio::WaitForDevice();
    EXPECT_EQ(opened, 1);
    effects->PlayOneShot(Audio::LoadClip("Sounds/tenth"));
    EXPECT_EQ(device->played().back().clip, "Sounds/tenth");
  }
}
