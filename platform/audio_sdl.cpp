// The SDL2_mixer backend: the only file that talks to the audio device.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/mixer_runtime.h"

namespace engine {
namespace {

// Keeps two maps, voice to channel and channel to voice. The mixer hands a channel out again once
// its sound ends, so a voice's entry in channelOf_ can go stale; Channel() checks it against
// owner_ before a voice is controlled, which keeps an old id from stopping or changing a later
// voice.
class SdlAudioBackend : public AudioBackend {
 public:
  ~SdlAudioBackend() override {
    if (!opened_) return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SdlQuitAudio();
  }

  bool Open(std::string* error) {
    if (!SdlInitAudio(error)) return false;
    // Signed 16-bit stereo at 44100 Hz; the buffer of 1024 frames holds about 23 ms of sound.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
      *error = MixerError();
      // Undoes SdlInitAudio here, because opened_ stays false and the destructor then does
      // nothing.
      SdlQuitAudio();
      return false;
    }
    channels_ = Mix_AllocateChannels(16);
    opened_ = true;
    return true;
  }

  const char* name() const override { return "sdl2_mixer"; }

  int Play(AudioClip& clip, float volume, bool loop) override {
    Mix_Chunk* chunk = Decode(clip);
    if (chunk == nullptr) return 0;
    // Channel -1 asks for the first free one and fails when all are busy. Growth doubles from 16
    // up to 256; past that the sound is dropped with a warning and voice 0.
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 && channels_ < kMaxChannels) {
      // Every channel busy: grow the mixer rather than drop the sound.
      channels_ = Mix_AllocateChannels(std::min(kMaxChannels, channels_ * 2));
      channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    }
    if (channel < 0) {
      Log::Warning("Audio: cannot play " + clip.name() + ": " + MixerError());
      return 0;
    }
    // A channel keeps the volume last set on it, so each new voice must set its own.
    Mix_Volume(channel, ToMixVolume(volume));
    int id = NewVoiceId();
    // Replacing the owner also disowns an ended voice that still maps to this channel.
    owner_[channel] = id;
    channelOf_[id] = channel;
    return id;
  }

  void Stop(int voice) override {
    if (int ch = Channel(voice); ch >= 0) Mix_HaltChannel(ch);
    Forget(voice);
  }
  void SetPaused(int voice, bool paused) override {
    if (int ch = Channel(voice); ch >= 0) {
      if (paused) Mix_Pause(ch);
      else Mix_Resume(ch);
    }
  }
  void SetVolume(int voice, float volume) override {
    if (int ch = Channel(voice); ch >= 0) Mix_Volume(ch, ToMixVolume(volume));
  }
  bool IsActive(int voice) override { return Channel(voice) >= 0; }
  void StopAll() override {
    Mix_HaltChannel(-1);
    owner_.clear();
    channelOf_.clear();
  }
  // Drops ended voices that nobody queries, so the maps don't grow. It asks the mixer directly,
  // since Channel() would erase the entry under the iterator.
  void Update() override {
    for (auto it = channelOf_.begin(); it != channelOf_.end();) {
      if (Mix_Playing(it->second) == 0) {  // paused channels count as playing
        owner_.erase(it->second);
        it = channelOf_.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  static constexpr int kMaxChannels = 256;

  // Clamps first, then rounds to the mixer's 0 to 128 scale: 0.3 gives 38.4, so 38.
  static int ToMixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

  // The channel still playing this voice, or -1 (ended, or taken over by a
  // later voice).
  int Channel(int voice) {
    auto it = channelOf_.find(voice);
    if (it == channelOf_.end()) return -1;
    int ch = it->second;
    auto owner = owner_.find(ch);
    if (owner == owner_.end() || owner->second != voice || Mix_Playing(ch) == 0) {
      Forget(voice);
      return -1;
    }
    return ch;
  }
  void Forget(int voice) {
    auto it = channelOf_.find(voice);
    if (it == channelOf_.end()) return;
    auto owner = owner_.find(it->second);
    // After a takeover the channel belongs to a later voice, whose entry must stay.
    if (owner != owner_.end() && owner->second == voice) owner_.erase(owner);
    channelOf_.erase(it);
  }

  // Decodes once per clip and backend, as the mixer converts samples to the format of the opened
  // device. The clip owns the chunk; storing a new one releases the clip's hold on the old.
  Mix_Chunk* Decode(AudioClip& clip) {
    if (clip.decodedBy == this && clip.decoded) return static_cast<Mix_Chunk*>(clip.decoded.get());
    Mix_Chunk* chunk = Mix_LoadWAV(clip.file().c_str());
    if (chunk == nullptr) {
      Log::Error("Audio: cannot decode " + clip.file().string() + ": " + MixerError());
      return nullptr;
    }
    clip.decoded = std::shared_ptr<void>(chunk, [](void* c) { Mix_FreeChunk(static_cast<Mix_Chunk*>(c)); });
    clip.decodedBy = this;
    return chunk;
  }

  bool opened_ = false;
  int channels_ = 0;
  std::map<int, int> owner_;      // channel → voice
  std::map<int, int> channelOf_;  // voice → channel
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSdlAudioBackend(std::string* error) {
  auto backend = std::make_unique<SdlAudioBackend>();
  // Open() writes its reason unconditionally, so a local takes it and callers may pass a null
  // `error`.
  std::string why;
  if (!backend->Open(&why)) {
    if (error) *error = why.empty() ? "unknown error" : why;
    return nullptr;
  }
  return backend;
}

std::unique_ptr<AudioBackend> MakeDeviceAudioBackend(std::string* error) { return MakeSdlAudioBackend(error); }

void ReleaseDeviceThreadState() { SdlReleaseThreadState(); }

}  // namespace engine
