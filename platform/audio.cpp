/*
 * Reads the length and format of WAVE and Ogg files, chooses the backend that sounds play on, and
 * manages the voices of each AudioSource. A source passes a clip to Audio::Backend(), keeps the
 * voice id it gets and uses that id for later volume, pause and stop calls. The backend is picked
 * on first use: a device, a headless tracker that works out positions from a clock, or a deferred
 * one that tracks voices until its device is open and then moves them over. Frame updates drive
 * the backend, and an engine reset silences it.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <future>
#include <map>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace engine {

AudioClip::AudioClip(std::string name, std::filesystem::path file, double length, int frequency, int channels)
    : name_(std::move(name)), file_(std::move(file)), length_(length), frequency_(frequency), channels_(channels) {}

// ---- file headers ------------------------------------------------------------

namespace {

// Assembled byte by byte, so neither the host's byte order nor alignment matters: 10 27 00 00 in
// hex gives 0x2710, or 10000.
uint32_t Le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Returns false so that a caller can report and leave in one statement; a null error pointer just
// drops the reason.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Expects the stream right behind the "RIFF" tag that ReadAudioFileInfo has consumed. It walks the
// chunks until the data chunk, whose size alone gives the length; the samples are not read.
bool ReadWav(std::ifstream& in, AudioFileInfo* info, std::string* error) {
  unsigned char header[8];  // after "RIFF": the size, then "WAVE"
  if (!in.read(reinterpret_cast<char*>(header), 8) || std::string(reinterpret_cast<char*>(header + 4), 4) != "WAVE")
    return Fail(error, "not a WAVE file");
  uint16_t format = 0, channels = 0, blockAlign = 0;
  uint32_t rate = 0;
  bool haveFormat = false;
  for (;;) {
    unsigned char chunk[8];
    if (!in.read(reinterpret_cast<char*>(chunk), 8)) return Fail(error, "no data chunk");
    std::string id(reinterpret_cast<char*>(chunk), 4);
    uint32_t size = Le32(chunk + 4);
    if (id == "fmt ") {
      // The 16 bytes are the part read here. A longer chunk is accepted and its rest skipped.
      if (size < 16) return Fail(error, "short fmt chunk");
      unsigned char fmt[16];
      if (!in.read(reinterpret_cast<char*>(fmt), 16)) return Fail(error, "short fmt chunk");
      format = Le16(fmt);
      channels = Le16(fmt + 2);
      rate = Le32(fmt + 4);
      blockAlign = Le16(fmt + 12);
      haveFormat = true;
      // Chunks are padded to an even size. A size of 17 leaves 1 byte plus 1 of padding to skip;
      // without the padding the next chunk id would be read one byte off.
      in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
    } else if (id == "data") {
      if (!haveFormat) return Fail(error, "data before fmt");
      if (format != 1 && format != 3 && format != 0xFFFE) return Fail(error, "unsupported WAVE encoding");
      // Rate and block size are divisors below, so zero has to be refused first.
      if (channels == 0 || rate == 0 || blockAlign == 0) return Fail(error, "bad WAVE format");
      info->channels = channels;
      info->frequency = static_cast<int>(rate);
      // The integer division drops an incomplete last frame. With 176400 bytes, 4 per frame and a
      // rate of 44100, there are 44100 frames and the length is 1 second.
      info->length = static_cast<double>(size / blockAlign) / rate;
      return true;
    } else {
      in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
    }
    if (!in) return Fail(error, "truncated WAVE file");
  }
}

// Ogg: the first page holds the codec's identification header, the last
// page's granule position counts the samples of the whole stream.
bool ReadOgg(std::ifstream& in, AudioFileInfo* info, std::string* error) {
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // The lower bound keeps the fixed header reads and the start of the backward search inside the
  // buffer. The upper one, 256 MiB, limits memory, as the whole file is loaded.
  if (size < 58 || size > (std::streamoff(256) << 20)) return Fail(error, "bad Ogg size");
  std::vector<unsigned char> data(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(data.data()), size)) return Fail(error, "cannot read");
  // Byte 26 counts the entries of the segment table, one byte each, and the packet follows that
  // table: with one segment it starts at 28.
  size_t segments = data[26];
  size_t packet = 27 + segments;
  // The reads below go no further than p[15], so 19 bytes cover both codecs.
  if (packet + 19 > data.size()) return Fail(error, "truncated Ogg page");
  const unsigned char* p = data.data() + packet;
  int64_t preSkip = 0;
  if (p[0] == 1 && std::string(reinterpret_cast<const char*>(p + 1), 6) == "vorbis") {
    info->channels = p[11];
    info->frequency = static_cast<int>(Le32(p + 12));
  } else if (std::string(reinterpret_cast<const char*>(p), 8) == "OpusHead") {
    info->channels = p[9];
    info->frequency = 48000;  // Opus granules always count 48 kHz samples
    // These leading samples are counted by the granule position but not heard, so they are taken
    // off the length.
    preSkip = Le16(p + 10);
  } else {
    return Fail(error, "unsupported Ogg codec");
  }
  if (info->channels == 0 || info->frequency <= 0) return Fail(error, "bad Ogg format");
  // Searches backwards so that the first match is the last page. It begins 27 bytes before the
  // end, where a whole page header still fits, and the test before the decrement lets index 0 be
  // checked without the unsigned value wrapping.
  for (size_t at = data.size() - 26; at-- > 0;) {
    if (data[at] == 'O' && data[at + 1] == 'g' && data[at + 2] == 'g' && data[at + 3] == 'S') {
      uint64_t granule = uint64_t(Le32(&data[at + 6])) | uint64_t(Le32(&data[at + 10])) << 32;
      // A granule of 96312 with a pre-skip of 312 leaves 96000 samples, 2 seconds at 48 kHz. A
      // negative result is raised to a length of 0.
      int64_t samples = static_cast<int64_t>(granule) - preSkip;
      info->length = static_cast<double>(std::max<int64_t>(0, samples)) / info->frequency;
      return true;
    }
  }
  return Fail(error, "no Ogg page");
}

}  // namespace

// The info pointer must not be null, while error may be. The info is reset once the tag has been
// read, so on a later failure it can hold partial values.
bool ReadAudioFileInfo(const std::filesystem::path& file, AudioFileInfo* info, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail(error, "cannot open");
  char magic[4];
  if (!in.read(magic, 4)) return Fail(error, "empty or truncated file");
  std::string tag(magic, 4);
  *info = {};
  if (tag == "RIFF") return ReadWav(in, info, error);
  if (tag == "OggS") return ReadOgg(in, info, error);
  return Fail(error, "neither WAVE nor Ogg");
}

// ---- backends ----------------------------------------------------------------

int AudioBackend::NewVoiceId() {
  // One counter serves every backend that calls this, so their ids do not overlap. It starts at 1
  // because 0 stands for a voice that did not start.
  static int next = 1;
  return next++;
}

HeadlessAudioBackend::HeadlessAudioBackend(std::function<double()> now) : now_(std::move(now)) {
  if (!now_) now_ = [] { return Time::unscaledTimeAsDouble(); };
}

// Adds the time played before the last resume to the time since it. With 2 seconds played, resumed
// at 10 and the clock at 13, the result is 5; a paused voice stays at 2. A clock that ran
// backwards adds nothing.
double HeadlessAudioBackend::Elapsed(const Voice& v) const {
  return v.played + (v.paused ? 0.0 : std::max(0.0, now_() - v.resumedAt));
}

bool HeadlessAudioBackend::Ended(const Voice& v) const { return !v.loop && Elapsed(v) >= v.length; }

int HeadlessAudioBackend::Play(AudioClip& clip, float volume, bool loop) {
  int id = NewVoiceId();
  double now = now_();
  Voice v;
  v.clip = clip.name();
  v.length = clip.length();
  // A clip of no length must not loop: it would never end, and Voices() would take a remainder by
  // zero.
  v.loop = loop && clip.length() > 0;
  v.volume = volume;
  v.resumedAt = now;
  voices_.emplace_back(id, v);
  // This record of plays is separate from the live voices; Stop and StopAll leave it alone.
  played_.push_back({clip.name(), volume, v.loop, now});
  return id;
}

void HeadlessAudioBackend::Stop(int voice) {
  std::erase_if(voices_, [voice](const auto& e) { return e.first == voice; });
}

void HeadlessAudioBackend::SetPaused(int voice, bool paused) {
  for (auto& [id, v] : voices_) {
    // Repeating the current state must change nothing: a second resume would move resumedAt
    // forward and lose the time played since the first.
    if (id != voice || v.paused == paused) continue;
    // Elapsed still has to see the voice as running here, so the paused flag is changed last.
    if (paused) v.played = Elapsed(v);
    else v.resumedAt = now_();
    v.paused = paused;
  }
}

void HeadlessAudioBackend::SetVolume(int voice, float volume) {
  for (auto& [id, v] : voices_)
    if (id == voice) v.volume = volume;
}

bool HeadlessAudioBackend::IsActive(int voice) {
  for (auto& [id, v] : voices_)
    if (id == voice) return !Ended(v);
  return false;
}

std::vector<HeadlessAudioBackend::VoiceState> HeadlessAudioBackend::Voices() {
  // Ended voices are dropped first, so the list holds only those still sounding or paused.
  Update();
  std::vector<VoiceState> out;
  for (const auto& [id, v] : voices_) {
    double t = Elapsed(v);
    // A looping voice reports its place within the clip: 7.5 seconds into a 3 second clip gives
    // 1.5.
    out.push_back({id, v.clip, v.volume, v.loop, v.paused, v.loop ? std::fmod(t, v.length) : t});
  }
  return out;
}

void HeadlessAudioBackend::StopAll() { voices_.clear(); }

void HeadlessAudioBackend::Update() {
  std::erase_if(voices_, [this](const auto& e) { return Ended(e.second); });
}

// ---- the backend in use ---------------------------------------------------------

namespace {

// Tracks voices until the device opens, then hands them over to it and
// forwards everything; ids of voices started before keep working.
class DeferredAudioBackend : public AudioBackend {
 public:
  const char* name() const override { return device_ ? device_->name() : tracker_.name(); }

  int Play(AudioClip& clip, float volume, bool loop) override {
    if (device_) return device_->Play(clip, volume, loop);
    const int id = tracker_.Play(clip, volume, loop);
    // A copy: the caller's clip may be gone by the time the device opens.
    waiting_[id] = std::make_shared<AudioClip>(clip.name(), clip.file(), clip.length(), clip.frequency(), clip.channels());
    return id;
  }
  void Stop(int voice) override {
    if (Tracked(voice)) {
      tracker_.Stop(voice);
      // Without its clip the voice can no longer be started on the device at the handover.
      waiting_.erase(voice);
    } else if (device_) {
      device_->Stop(OnDevice(voice));
      moved_.erase(voice);
    }
  }
  void SetPaused(int voice, bool paused) override {
    if (Tracked(voice)) tracker_.SetPaused(voice, paused);
    else if (device_) device_->SetPaused(OnDevice(voice), paused);
  }
  void SetVolume(int voice, float volume) override {
    if (Tracked(voice)) tracker_.SetVolume(voice, volume);
    else if (device_) device_->SetVolume(OnDevice(voice), volume);
  }
  bool IsActive(int voice) override {
    if (Tracked(voice)) return tracker_.IsActive(voice);
    return device_ && device_->IsActive(OnDevice(voice));
  }
  void StopAll() override {
    tracker_.StopAll();
    // Also empties what a device still being opened would take over, so it starts silent.
    waiting_.clear();
    moved_.clear();
    if (device_) device_->StopAll();
  }
  void Update() override {
    // A wait of zero only polls, so the frame goes on if the device is not ready. The handover
    // itself runs here, on the thread that calls Update.
    if (opening_.valid() && opening_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) Finish();
    if (device_) {
      device_->Update();
      return;
    }
    tracker_.Update();
    // Clips of voices that have ended are released.
    std::erase_if(waiting_, [this](const auto& w) { return !tracker_.IsActive(w.first); });
  }

  // Once: the device, and every voice still sounding started on it.
  void Open(const Audio::DeviceOpener& open) {
    // An open already under way is awaited and its result used, even when it brought no device;
    // the opener passed here is then ignored.
    if (opening_.valid()) Finish();  // already on its way
    if (opened_) return;
    Adopt(OpenDevice(open));
  }
  // The same open on a thread of its own: the voices go on being tracked
  // until a later Update (or Finish) finds the device ready and hands them
  // over, so no frame waits for the device or the mixer to load.
  void OpenInBackground(const Audio::DeviceOpener& open) {
    if (opened_ || opening_.valid()) return;
    // The async policy forces a real thread. A deferred future would never report ready to the
    // poll in Update. The opener is captured by copy, since the caller's reference may not last.
    opening_ = std::async(std::launch::async, [open] {
      Opened o = OpenDevice(open);
      // Has to run on the opening thread itself, before it ends, and only when the built-in opener
      // was used.
      if (!open) ReleaseDeviceThreadState();
      return o;
    });
  }
  // Waits for an open on its thread and hands the voices over.
  void Finish() {
    // get() blocks until the thread is done and leaves the future invalid, so a result is adopted
    // only once.
    if (opening_.valid()) Adopt(opening_.get());
  }
  // Waits for a pending open while the members that Adopt works on still exist.
  ~DeferredAudioBackend() override { Finish(); }

 private:
  struct Opened {
    std::unique_ptr<AudioBackend> device;
    std::string error;
  };
  // Static, so it cannot touch the members that the other thread goes on using while the device
  // opens.
  static Opened OpenDevice(const Audio::DeviceOpener& open) {
    Opened o;
    o.device = open ? open(&o.error) : MakeDeviceAudioBackend(&o.error);
    return o;
  }
  void Adopt(Opened opened) {
    if (opened_) return;
    // Set before the result is examined, so a failed open is not tried again.
    opened_ = true;
    std::unique_ptr<AudioBackend> device = std::move(opened.device);
    if (!device) {
      Log::Info("Audio: no audio device (" + (opened.error.empty() ? std::string("unknown error") : opened.error) +
                "), sounds are tracked without output");
      return;  // the tracking goes on
    }
    // The tracker has already dropped ended voices. Play takes no position, so a voice handed over
    // starts from the beginning of its clip with its volume, loop and pause state kept.
    for (const HeadlessAudioBackend::VoiceState& v : tracker_.Voices()) {
      auto clip = waiting_.find(v.id);
      if (clip == waiting_.end()) continue;
      const int id = device->Play(*clip->second, v.volume, v.loop);
      if (id == 0) continue;
      if (v.paused) device->SetPaused(id, true);
      moved_[v.id] = id;
    }
    tracker_.StopAll();
    waiting_.clear();
    // Assigned after the id table is filled, because from here on Tracked() is false and calls
    // with old ids go through that table.
    device_ = std::move(device);
  }

  bool Tracked(int voice) const { return !device_ && waiting_.count(voice) > 0; }
  int OnDevice(int voice) const {
    // An id not in the table belongs to a voice started directly on the device and passes through
    // unchanged. This relies on device ids never matching the id of a moved voice.
    auto it = moved_.find(voice);
    return it == moved_.end() ? voice : it->second;
  }

  HeadlessAudioBackend tracker_;
  std::map<int, std::shared_ptr<AudioClip>> waiting_;  // tracked voice -> its clip
  std::map<int, int> moved_;                            // tracked voice -> its voice on the device
  std::unique_ptr<AudioBackend> device_;
  bool opened_ = false;
  std::future<Opened> opening_;
};

struct AudioState {
  std::unique_ptr<AudioBackend> backend;
  bool hooked = false;
  // While set, Choose() returns the deferred backend instead of opening a device.
  bool held = false;
};

AudioState& State() {
  static AudioState* state = new AudioState();  // never destroyed: the device stays open until exit
  return *state;
}

void Hook() {
  AudioState& s = State();
  // Each call to Backend() comes through here, so the flag prevents duplicate hooks. The hooks
  // look up the backend when they run and so follow a later SetBackend.
  if (s.hooked) return;
  s.hooked = true;
  Engine::Instance().AddHook(FramePhase::Update, [] {
    if (State().backend) State().backend->Update();
  });
  // A reset restarts time, which would strand headless positions; a fresh
  // scene starts silent anyway.
  Engine::Instance().AddResetHook([] {
    if (State().backend) State().backend->StopAll();
  });
}

// The environment setting wins even while the device is held. A device that cannot be opened falls
// back to the tracker, so the result is never null.
std::unique_ptr<AudioBackend> Choose() {
  const char* env = std::getenv("BRICKVOLLEY_AUDIO");
  if (env != nullptr && std::string(env) == "headless") return std::make_unique<HeadlessAudioBackend>();
  if (State().held) return std::make_unique<DeferredAudioBackend>();
  std::string error;
  if (auto device = MakeDeviceAudioBackend(&error)) return device;
  Log::Info("Audio: no audio device (" + error + "), sounds are tracked without output");
  return std::make_unique<HeadlessAudioBackend>();
}

}  // namespace

// The first call may open the device on the calling thread, unless it is held.
AudioBackend& Audio::Backend() {
  AudioState& s = State();
  Hook();
  if (!s.backend) s.backend = Choose();
  return *s.backend;
}

void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
  AudioState& s = State();
  Hook();
  // Voices of the old backend are silenced before it is replaced. Passing null makes the next
  // Backend() call choose afresh.
  if (s.backend) s.backend->StopAll();
  s.backend = std::move(backend);
}

HeadlessAudioBackend& Audio::UseHeadless() {
  auto backend = std::make_unique<HeadlessAudioBackend>();
  // Taken before the move; it stays valid until the backend is replaced.
  HeadlessAudioBackend& ref = *backend;
  SetBackend(std::move(backend));
  return ref;
}

// Does not create a backend. The result is null when none has been chosen yet or when another kind
// is in use, the deferred one included.
HeadlessAudioBackend* Audio::Headless() { return dynamic_cast<HeadlessAudioBackend*>(State().backend.get()); }

// Holding affects only a backend not yet chosen. Releasing opens the device of a deferred backend
// on the calling thread; if none exists, the opener is unused and the first sound makes the normal
// choice.
void Audio::HoldDevice(bool on, DeviceOpener open) {
  AudioState& s = State();
  s.held = on;
  if (on) return;
  if (auto* deferred = dynamic_cast<DeferredAudioBackend*>(s.backend.get())) deferred->Open(open);
}

void Audio::ReleaseDeviceInBackground(DeviceOpener open) {
  AudioState& s = State();
  // Chosen now, while still held: a first sound after the release must not
  // open the device on the caller's thread either.
  s.held = true;
  Backend();
  s.held = false;
  // If another kind of backend was already in use, the cast gives null and nothing is opened.
  if (auto* deferred = dynamic_cast<DeferredAudioBackend*>(s.backend.get())) deferred->OpenInBackground(open);
}

void Audio::WaitForDevice() {
  if (auto* deferred = dynamic_cast<DeferredAudioBackend*>(State().backend.get())) deferred->Finish();
}

// A missing file returns null silently, while one that cannot be read is also logged. The clip
// holds the path and header values, not the samples.
std::shared_ptr<AudioClip> Audio::LoadClip(const std::string& path) {
  std::optional<std::filesystem::path> file = Resources::FindFile(path, {".wav", ".ogg"});
  if (!file) return nullptr;
  AudioFileInfo info;
  std::string error;
  if (!ReadAudioFileInfo(*file, &info, &error)) {
    Log::Error("Audio: cannot load " + file->string() + ": " + error);
    return nullptr;
  }
  return std::make_shared<AudioClip>(path, *file, info.length, info.frequency, info.channels);
}

// ---- sources ------------------------------------------------------------------

void AudioSource::volume(float v) {
  // NaN would pass through clamp, since its comparisons are all false, so it is turned into 0
  // first.
  volume_ = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f);
  for (const Voice& voice : voices_) Audio::Backend().SetVolume(voice.id, Effective(voice));
}

// Muted voices keep running at volume 0, so unmuting picks them up where they would have been.
void AudioSource::mute(bool on) {
  mute_ = on;
  for (const Voice& voice : voices_) Audio::Backend().SetVolume(voice.id, Effective(voice));
}

// A source volume of 0.8 with a shot scale of 0.5 plays at 0.4.
float AudioSource::Effective(const Voice& v) const { return mute_ ? 0.0f : volume_ * v.scale; }

// The backend does not report the end of a voice, so finished ones stay in the list until asked
// about here.
void AudioSource::Prune() {
  AudioBackend& backend = Audio::Backend();
  std::erase_if(voices_, [&](const Voice& v) { return !backend.IsActive(v.id); });
}

// Restarts the main voice and leaves one-shots sounding. With no clip set it still stops the old
// main voice.
void AudioSource::Play() {
  AudioBackend& backend = Audio::Backend();
  for (const Voice& v : voices_)
    if (v.main) backend.Stop(v.id);
  std::erase_if(voices_, [](const Voice& v) { return v.main; });
  if (!clip) return;
  Voice v;
  v.main = true;
  int id = backend.Play(*clip, Effective(v), loop);
  if (id == 0) return;
  v.id = id;
  voices_.push_back(v);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& shot, float volumeScale) {
  if (!shot) return;
  // Keeps the list from growing with every shot played.
  Prune();
  Voice v;
  v.scale = std::clamp(std::isnan(volumeScale) ? 0.0f : volumeScale, 0.0f, 1.0f);
  int id = Audio::Backend().Play(*shot, Effective(v), false);
  if (id == 0) return;
  v.id = id;
  voices_.push_back(v);
}

void AudioSource::Stop() {
  // Returns before touching the backend, as Audio::Backend() could otherwise choose one and open a
  // device just to stop nothing.
  if (voices_.empty()) return;
  AudioBackend& backend = Audio::Backend();
  for (const Voice& v : voices_) backend.Stop(v.id);
  voices_.clear();
}

// Pauses the voices present now; one started later plays at once. The flag on each voice spares
// the backend repeated calls.
void AudioSource::Pause() {
  for (Voice& v : voices_) {
    if (v.paused) continue;
    Audio::Backend().SetPaused(v.id, true);
    v.paused = true;
  }
}

void AudioSource::UnPause() {
  for (Voice& v : voices_) {
    if (!v.paused) continue;
    Audio::Backend().SetPaused(v.id, false);
    v.paused = false;
  }
}

bool AudioSource::isPlaying() {
  // Ended voices must go first, since any voice left that is not paused counts as playing.
  Prune();
  return std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.paused; });
}

}  // namespace engine
