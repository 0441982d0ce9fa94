#pragma once
// Audio: clips loaded by resource path, sources that play them, and the
// backend that makes the sound.
//
// A clip path names a resource like any other ("Sounds/click"); the file is
// the first "<path>.wav" or "<path>.ogg" found through engine::Resources.
//
// Two backends: SDL2_mixer, opened on first use, and a headless one that
// plays nothing but keeps every voice's position from the clip's real length
// on the frame loop's unscaled time, so isPlaying, overlapping one-shots and
// pools of sources behave the same with or without a device. The headless
// backend also records what was played (the scenario runner reports it).
// When no audio device can be opened, the engine falls back to headless with
// one info line. $BRICKVOLLEY_AUDIO=headless skips the device altogether.
//
// Main thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace engine {

class AudioClip {
 public:
  AudioClip(std::string name, std::filesystem::path file, double length, int frequency, int channels);

  const std::string& name() const { return name_; }  // the resource path it was loaded by
  const std::filesystem::path& file() const { return file_; }
  double length() const { return length_; }  // seconds
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }

  // Decoded samples kept for the backend that decoded them; another backend
  // decodes again. Opaque to everyone else.
  std::shared_ptr<void> decoded;
  const void* decodedBy = nullptr;

 private:
  std::string name_;
  std::filesystem::path file_;
  double length_;
  int frequency_;
  int channels_;
};

// Length and format of a WAV (PCM or float) or Ogg Vorbis/Opus file, read
// from its headers. False, with the reason in `error`, for anything else.
struct AudioFileInfo {
  double length = 0;
  int frequency = 0;
  int channels = 0;
};
bool ReadAudioFileInfo(const std::filesystem::path& file, AudioFileInfo* info, std::string* error);

// One playing instance of a clip is a voice; ids are never reused.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* name() const = 0;
  // Starts the clip from its beginning; answers the voice id, 0 on failure.
  virtual int Play(AudioClip& clip, float volume, bool loop) = 0;
  virtual void Stop(int voice) = 0;
  virtual void SetPaused(int voice, bool paused) = 0;
  virtual void SetVolume(int voice, float volume) = 0;
  // True while the voice has not ended (a paused voice has not ended).
  virtual bool IsActive(int voice) = 0;
  virtual void StopAll() = 0;
  virtual void Update() {}  // once a frame

 protected:
  // Ids are unique across backends, so a source holding an id from a
  // replaced backend never controls a voice of the new one.
  static int NewVoiceId();
};

struct PlayedSound {
  std::string clip;   // the clip's resource path
  float volume = 0;   // as played: 0 when the source was muted
  bool loop = false;
  double time = 0;    // unscaled time it started
};

class HeadlessAudioBackend : public AudioBackend {
 public:
  // `now` answers seconds; the default is the frame loop's unscaled time.
  explicit HeadlessAudioBackend(std::function<double()> now = {});

  const char* name() const override { return "headless"; }
  int Play(AudioClip& clip, float volume, bool loop) override;
  void Stop(int voice) override;
  void SetPaused(int voice, bool paused) override;
  void SetVolume(int voice, float volume) override;
  bool IsActive(int voice) override;
  void StopAll() override;
  void Update() override;

  struct VoiceState {
    int id = 0;
    std::string clip;
    float volume = 0;
    bool loop = false;
    bool paused = false;
    double position = 0;  // seconds into the clip; looping voices wrap
  };
  // The voices that have not ended, oldest first.
  std::vector<VoiceState> Voices();
  int activeVoices() { return static_cast<int>(Voices().size()); }

  const std::vector<PlayedSound>& played() const { return played_; }
  void ClearPlayed() { played_.clear(); }

 private:
  struct Voice {
    std::string clip;
    double length = 0;
    bool loop = false;
    float volume = 0;
    bool paused = false;
    double played = 0;     // seconds played before the current run
    double resumedAt = 0;  // when the current run started
  };
  double Elapsed(const Voice& v) const;
  bool Ended(const Voice& v) const;

  std::function<double()> now_;
  std::vector<std::pair<int, Voice>> voices_;
  std::vector<PlayedSound> played_;
};

// Opens the default device through SDL2_mixer; null with the reason in
// `error` when there is none.
std::unique_ptr<AudioBackend> MakeSdlAudioBackend(std::string* error);
// The platform's device backend (SDL2_mixer on the desktop, WebAudio in the
// browser); null with the reason in `error` when there is none.
std::unique_ptr<AudioBackend> MakeDeviceAudioBackend(std::string* error);

// Frees what the device library keeps for the calling thread (SDL's
// thread-local error text, which it frees only for threads of its own): the
// last call of a thread that opened the device for the engine.
void ReleaseDeviceThreadState();

class Audio {
 public:
  // The backend in use, chosen on first use.
  static AudioBackend& Backend();
  // Replaces the backend (every voice of the old one stops); null chooses
  // again on next use.
  static void SetBackend(std::unique_ptr<AudioBackend> backend);
  // Installs a fresh headless backend and answers it.
  static HeadlessAudioBackend& UseHeadless();
  // The backend when it is the headless one, else null.
  static HeadlessAudioBackend* Headless();

  // While held, the backend chosen on first use tracks voices as the headless
  // one does and opens no device: the windowed app holds it until its first
  // frame is up, since opening a device and loading the mixer take longer
  // than that frame. Releasing opens the device (through `open`, by default
  // MakeDeviceAudioBackend) and moves the voices still sounding onto it,
  // each from its start (at that moment, the music the game opened with);
  // the sources' voice ids keep controlling them. Without a device the
  // tracking goes on, as it does when none can be opened.
  using DeviceOpener = std::function<std::unique_ptr<AudioBackend>(std::string* error)>;
  static void HoldDevice(bool on, DeviceOpener open = {});
  // Releases the hold with the device opened on a thread of its own (the
  // backend is chosen now if it was not yet): sounds are tracked until a
  // frame's update finds the device ready and moves the voices still
  // sounding onto it, as HoldDevice(false) does at once. For the windowed
  // app, whose frames should not wait for the device or the mixer to load.
  static void ReleaseDeviceInBackground(DeviceOpener open = {});
  // Waits for a device being opened on its thread and moves the voices onto
  // it (nothing when none is being opened).
  static void WaitForDevice();

  // Loads a clip by resource path ("Sounds/click"). Null when there is no such
  // clip (nothing logged: callers decide) or the file is not a readable
  // WAV/Ogg (an error logged).
  static std::shared_ptr<AudioClip> LoadClip(const std::string& path);
};

// Plays clips on a scene object. The volume and mute apply at once to every
// voice the source is playing; a muted source keeps playing silently.
class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  bool loop = false;  // for Play(); one-shots never loop

  float volume() const { return volume_; }
  void volume(float v);  // clamped to [0, 1]
  bool mute() const { return mute_; }
  void mute(bool on);

  // Plays `clip` from the start, replacing what Play() started before;
  // one-shots keep playing.
  void Play();
  // Plays another voice of `shot` at volume × volumeScale; any number overlap.
  void PlayOneShot(const std::shared_ptr<AudioClip>& shot, float volumeScale = 1.0f);
  void Stop();  // every voice
  void Pause();
  void UnPause();
  // True while a voice of this source plays and is not paused.
  bool isPlaying();

  void OnDisable() override { Stop(); }
  void OnDestroy() override { Stop(); }

 private:
  struct Voice {
    int id = 0;
    float scale = 1;
    bool paused = false;
    bool main = false;
  };
  float Effective(const Voice& v) const;
  void Prune();

  float volume_ = 1;
  bool mute_ = false;
  std::vector<Voice> voices_;
};

}  // namespace engine
