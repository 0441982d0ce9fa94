#pragma once
// The game's sound: pooled one-shot effect players, one looping background
// track, each following its own switch of the game settings (GameSetting's
// IsSoundMute / IsMusicMute and their change events).
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/scene.h"

class SoundManager : public engine::Component {
 public:
  // The newest manager; null when there is none.
  static SoundManager* Instance();

  static inline const std::string ballCollider = "ballCollider";
  static inline const std::string ray = "ray";
  static inline const std::string lose = "lose";
  static inline const std::string timeWarn = "timeWarn";
  static inline const std::string win = "win";
  static inline const std::string gamestart = "gamestart";
  static inline const std::string getDiamondReward = "getDiamondReward";
  static inline const std::string getBall = "getBall";

  // The background tracks the game ships.
  static inline const std::vector<std::string> bgMusicPaths = {"Sounds/bg_1", "Sounds/bg_2"};
  // Loads bgMusicPaths into bgMusicAudioClips; a missing track is logged and left out.
  void LoadBGMusicAudioClips();

  void PlaySound(const std::string& soundName, float volume = 1.0f);
  void PlayButtonClickSound();
  std::shared_ptr<engine::AudioClip> GetSound(const std::string& soundName);

  void PlayRandomBGMusic();
  void PauseBGMusic();
  void UnPauseBGMuisc();
  void StopBGMusic();

  void OnSoundStateChange();
  void OnMusicStateChange();

  double lastPlayBallColliderTime = -std::numeric_limits<double>::infinity();
  std::vector<std::shared_ptr<engine::AudioClip>> bgMusicAudioClips;
  engine::Ref<engine::AudioSource> bgMusicSource;
  std::vector<engine::AudioSource*> audioSources;  // on this manager's object
  std::map<std::string, std::shared_ptr<engine::AudioClip>> audioClips;
  int swapSoundIndex = 1;

  void Awake() override;
  void OnDestroy() override;

 private:
  static double WallNow();
};

// The platform music player bridge. The desktop build has no separate music
// player: the background track plays through SoundManager, so every
// operation here has nothing to do.
class PTMusicPlayer {
 public:
  static void ChangeMusicPath(const std::string& path) { (void)path; }
  static void PlayAudio(float volume) { (void)volume; }
  static void StopAudio() {}
  static void PauseAudio() {}
  static void ResumeAudio() {}
  static void SetVolume(float volume) { (void)volume; }
};
