/*
 * Plays short sounds through a pool of audio sources on the manager's own object, and one looping
 * music track on an object apart. Awake makes the manager current and subscribes it to the sound
 * and music switches; OnDestroy undoes both. PlaySound loads clips on demand into a cache, while
 * PlayRandomBGMusic picks only from what LoadBGMusicAudioClips has loaded before.
 */
#include "screens/sound_manager.h"

#include "game/game_setting.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/wall_clock.h"

namespace {

engine::Ref<SoundManager>& CurrentInstance() {
  static engine::Ref<SoundManager> instance;
  return instance;
}

}  // namespace

SoundManager* SoundManager::Instance() { return CurrentInstance().get(); }

double SoundManager::WallNow() { return engine::WallClock::NowSeconds(); }

void SoundManager::Awake() {
  // The newest manager wins: a scene loaded later brings its own.
  SoundManager* earlier = Instance();
  if (earlier != nullptr && earlier != this) {
    // When both managers sit on one object only the old component goes, since destroying the
    // object would take the new manager with it.
    if (earlier->gameObject() != gameObject()) engine::Destroy(earlier->gameObject());
    else engine::Destroy(earlier);
  }
  CurrentInstance() = this;
  GameSetting::SoundChangeFEvent().AddEventHandler(this, &SoundManager::OnSoundStateChange);
  GameSetting::MusicChangeFEvent().AddEventHandler(this, &SoundManager::OnMusicStateChange);
}

void SoundManager::OnDestroy() {
  // A destroyed manager must not be called by the next switch change.
  GameSetting::SoundChangeFEvent().RemoveEventHandler(this, &SoundManager::OnSoundStateChange);
  GameSetting::MusicChangeFEvent().RemoveEventHandler(this, &SoundManager::OnMusicStateChange);
  // A replaced manager finds its successor in the slot and must leave it there, or Instance()
  // would answer null while a manager is alive.
  if (CurrentInstance().get() == this) CurrentInstance().reset();
}

void SoundManager::LoadBGMusicAudioClips() {
  // Starting from empty lets a repeated call replace the list instead of doubling its clips.
  bgMusicAudioClips.clear();
  for (const std::string& path : bgMusicPaths) {
    if (auto clip = engine::Audio::LoadClip(path)) bgMusicAudioClips.push_back(clip);
    else engine::Log::Error("音频未找到" + path);
  }
}

void SoundManager::PlaySound(const std::string& soundName, float volume) {
  if (soundName == ballCollider) {
    double now = WallNow();
    // A clock set back (by the user or the network) must not mute the hits
    // until it catches up again.
    if (now >= lastPlayBallColliderTime && now - lastPlayBallColliderTime < GameSetting::BallColliderInterval) return;
    // Only hits that get through move the time stamp, so a steady stream of hits is thinned out
    // rather than silenced.
    lastPlayBallColliderTime = now;
  }
  engine::AudioSource* player = nullptr;
  for (auto it = audioSources.rbegin(); it != audioSources.rend(); ++it) {
    if (!(*it)->isPlaying()) {
      player = *it;
      break;
    }
  }
  // With every source busy the pool grows by one, so overlapping sounds do not cut each other off;
  // the new source is kept for reuse.
  if (player == nullptr) {
    player = gameObject()->AddComponent<engine::AudioSource>();
    audioSources.push_back(player);
  }
  // OnSoundStateChange reaches only sources already in the pool, so a new one has to take the
  // current switch here.
  player->mute(GameSetting::IsSoundMute());
  player->volume(volume);
  player->clip = GetSound(soundName);
  player->PlayOneShot(player->clip);
}

void SoundManager::PlayButtonClickSound() { PlaySound("click", 0.9f); }

std::shared_ptr<engine::AudioClip> SoundManager::GetSound(const std::string& soundName) {
  auto it = audioClips.find(soundName);
  if (it != audioClips.end()) return it->second;
  std::shared_ptr<engine::AudioClip> clip = engine::Audio::LoadClip("Sounds/" + soundName);
  if (!clip) engine::Log::Error("音频未找到" + soundName);
  audioClips[soundName] = clip;  // misses too: a missing clip is looked for once
  return clip;
}

void SoundManager::PlayRandomBGMusic() {
  if (bgMusicAudioClips.empty()) return;
  if (!bgMusicSource) bgMusicSource = engine::GameObject::Create("bgMusicSource")->AddComponent<engine::AudioSource>();
  engine::AudioSource* source = bgMusicSource.get();
  source->clip = bgMusicAudioClips[engine::Random::Range(0, static_cast<int>(bgMusicAudioClips.size()))];
  source->loop = true;
  source->volume(0.5f);
  // The track is started even when muted; OnMusicStateChange later flips only the mute and does
  // not call Play.
  source->mute(GameSetting::IsMusicMute());
  source->Play();
}

// Until PlayRandomBGMusic has made the source, pausing, resuming and stopping do nothing.
void SoundManager::PauseBGMusic() {
  if (bgMusicSource) bgMusicSource->Pause();
}

void SoundManager::UnPauseBGMuisc() {
  if (bgMusicSource) bgMusicSource->UnPause();
}

void SoundManager::StopBGMusic() {
  if (bgMusicSource) bgMusicSource->Stop();
}

void SoundManager::OnSoundStateChange() {
  bool mute = GameSetting::IsSoundMute();
  for (engine::AudioSource* source : audioSources) source->mute(mute);
}

void SoundManager::OnMusicStateChange() {
  if (bgMusicSource) bgMusicSource->mute(GameSetting::IsMusicMute());
}
