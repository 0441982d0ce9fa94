// Sound in the browser through WebAudio: a clip's file (packed with the page)
// is decoded once by the browser (WAV or Ogg), each voice is a buffer source
// behind a gain node. Browsers keep audio suspended until the player first
// touches the page; the context is resumed on the first pointer or key
// event, and voices asked for before that start muted by the browser, as on
// a phone. Where there is no AudioContext (node), there is no device.
#include <emscripten.h>

#include <memory>
#include <string>

#include "platform/audio.h"

namespace engine {
namespace {

// clang-format off
EM_JS(int, bv_audio_open, (), {
  var Ctx = (typeof AudioContext !== 'undefined') ? AudioContext
          : (typeof webkitAudioContext !== 'undefined') ? webkitAudioContext : null;
  if (!Ctx) return 0;
  if (Module.bvAudio) return 1;
  var a = Module.bvAudio = { ctx: new Ctx(), buffers: {}, voices: {} };
  var unlock = function() { if (a.ctx.state !== 'running') a.ctx.resume(); };
  ['pointerdown', 'touchstart', 'keydown'].forEach(function(t) { window.addEventListener(t, unlock, true); });
  a.start = function(id) {
    var v = a.voices[id];
    if (!v || !v.buffer || v.paused || v.src) return;
    var src = a.ctx.createBufferSource();
    src.buffer = v.buffer;
    src.loop = v.loop;
    src.connect(v.gain);
    src.onended = function() { if (v.src === src) { v.src = null; if (!v.paused) v.ended = true; } };
    v.src = src;
    v.startedAt = a.ctx.currentTime - v.offset;
    src.start(0, v.offset % v.buffer.duration);
  };
  return 1;
});
EM_JS(void, bv_audio_play, (int id, const char* file, float volume, int loop), {
  var a = Module.bvAudio, path = UTF8ToString(file);
  var gain = a.ctx.createGain();
  gain.gain.value = volume;
  gain.connect(a.ctx.destination);
  a.voices[id] = { gain: gain, loop: !!loop, paused: false, ended: false, offset: 0, buffer: null, src: null };
  if (!a.buffers[path]) {
    var bytes;
    try { bytes = FS.readFile(path); } catch (e) { a.voices[id].ended = true; return; }
    a.buffers[path] = a.ctx.decodeAudioData(bytes.slice().buffer);
  }
  a.buffers[path].then(function(buffer) {
    var v = a.voices[id];
    if (!v) return;
    v.buffer = buffer;
    a.start(id);
  }, function() { var v = a.voices[id]; if (v) v.ended = true; });
});
EM_JS(void, bv_audio_stop, (int id), {
  var a = Module.bvAudio, v = a.voices[id];
  if (!v) return;
  delete a.voices[id];
  if (v.src) { var s = v.src; v.src = null; try { s.stop(); } catch (e) {} }
  v.gain.disconnect();
});
EM_JS(void, bv_audio_pause, (int id, int paused), {
  var a = Module.bvAudio, v = a.voices[id];
  if (!v || v.ended || v.paused === !!paused) return;
  if (paused) {
    v.paused = true;
    if (v.src) { v.offset = a.ctx.currentTime - v.startedAt; var s = v.src; v.src = null; try { s.stop(); } catch (e) {} }
  } else {
    v.paused = false;
    a.start(id);
  }
});
EM_JS(void, bv_audio_volume, (int id, float volume), {
  var v = Module.bvAudio.voices[id];
  if (v) v.gain.gain.value = volume;
});
EM_JS(int, bv_audio_active, (int id), {
  var v = Module.bvAudio.voices[id];
  return v && !v.ended ? 1 : 0;
});
EM_JS(void, bv_audio_stop_all, (), {
  var a = Module.bvAudio;
  Object.keys(a.voices).forEach(function(id) {
    var v = a.voices[id];
    if (v.src) { var s = v.src; v.src = null; try { s.stop(); } catch (e) {} }
    v.gain.disconnect();
  });
  a.voices = {};
});
// clang-format on

class WebAudioBackend final : public AudioBackend {
 public:
  const char* name() const override { return "webaudio"; }
  int Play(AudioClip& clip, float volume, bool loop) override {
    const int id = NewVoiceId();
    bv_audio_play(id, clip.file().string().c_str(), volume, loop ? 1 : 0);
    return id;
  }
  void Stop(int voice) override { bv_audio_stop(voice); }
  void SetPaused(int voice, bool paused) override { bv_audio_pause(voice, paused ? 1 : 0); }
  void SetVolume(int voice, float volume) override { bv_audio_volume(voice, volume); }
  bool IsActive(int voice) override { return bv_audio_active(voice) == 1; }
  void StopAll() override {
    bv_audio_stop_all();
  }
};

}  // namespace

std::unique_ptr<AudioBackend> MakeDeviceAudioBackend(std::string* error) {
  if (!bv_audio_open()) {
    if (error) *error = "no WebAudio here";
    return nullptr;
  }
  return std::make_unique<WebAudioBackend>();
}

void ReleaseDeviceThreadState() {}  // the page's audio is opened on its one thread

}  // namespace engine
