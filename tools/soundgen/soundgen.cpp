// Synthesizes the game's sound effects and background loops as 16-bit mono
// WAV files: soundgen OUTPUT_DIR writes OUTPUT_DIR/Sounds/<name>.wav.
//
// Everything is computed from fixed parameters and a fixed-seed noise source,
// so a run always writes the same bytes. Effects fade in and out to silence;
// the loops are mixed on a circular buffer (a note ringing past the end
// continues at the start), so they repeat without a click.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

double MidiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }
double Db(double db) { return std::pow(10.0, db / 20.0); }

// Deterministic noise in [-1, 1] (xorshift32; the seed fixes every run).
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483647.5 - 1.0;
  }

 private:
  uint32_t state_;
};

// One-pole low-pass whose cutoff may change per sample.
class LowPass {
 public:
  double Step(double x, double cutoffHz) {
    double a = 1.0 - std::exp(-2.0 * kPi * cutoffHz / kRate);
    y_ += a * (x - y_);
    return y_;
  }

 private:
  double y_ = 0;
};

enum class Wave { Sine, Triangle, Square, Bell };

// Band-limited by construction: a few harmonics, never above Nyquist.
double Oscillator(Wave wave, double phase, double hz) {
  switch (wave) {
    case Wave::Sine:
      return std::sin(phase);
    case Wave::Triangle: {
      double s = 0;
      for (int k = 0; k < 4; ++k) {
        int n = 2 * k + 1;
        if (n * hz >= kRate / 2.0) break;
        s += ((k % 2) ? -1.0 : 1.0) * std::sin(n * phase) / (n * n);
      }
      return s * 8.0 / (kPi * kPi);
    }
    case Wave::Square: {
      double s = 0;
      for (int k = 0; k < 5; ++k) {
        int n = 2 * k + 1;
        if (n * hz >= kRate / 2.0) break;
        s += std::sin(n * phase) / n;
      }
      return s * 4.0 / kPi * 0.8;
    }
    case Wave::Bell:
      return std::sin(phase) * 0.7 + std::sin(2.76 * phase) * 0.2 + std::sin(5.4 * phase) * 0.1;
  }
  return 0;
}

struct Note {
  double start = 0;     // seconds
  double length = 0.2;  // seconds until the release ends
  double hz = 440;
  double endHz = 0;     // exponential sweep to this pitch over the length; 0: none
  Wave wave = Wave::Sine;
  double gain = 1;
  double attack = 0.005;
  double decay = 0;     // exponential decay time constant; 0: sustained
  double release = 0.02;
  double vibratoHz = 0, vibratoDepth = 0;  // depth in semitones
};

class Track {
 public:
  Track(double seconds, bool circular)
      : samples_(static_cast<size_t>(std::llround(seconds * kRate)), 0.0), circular_(circular) {}

  size_t size() const { return samples_.size(); }
  double& at(size_t i) { return samples_[i]; }

  void Add(long index, double value) {
    long n = static_cast<long>(samples_.size());
    if (circular_) index = ((index % n) + n) % n;
    if (index >= 0 && index < n) samples_[index] += value;
  }

  void Play(const Note& note) {
    long first = std::lround(note.start * kRate);
    long count = std::lround(note.length * kRate);
    double phase = 0;
    for (long i = 0; i < count; ++i) {
      double t = static_cast<double>(i) / kRate;
      double hz = note.hz;
      if (note.endHz > 0) hz = note.hz * std::pow(note.endHz / note.hz, t / note.length);
      if (note.vibratoDepth > 0)
        hz *= std::pow(2.0, note.vibratoDepth / 12.0 * std::sin(2 * kPi * note.vibratoHz * t));
      phase += 2 * kPi * hz / kRate;
      Add(first + i, Oscillator(note.wave, phase, hz) * note.gain * Envelope(note, t));
    }
  }

  // Filtered noise shaped by `amp(t)` with the low-pass cutoff `cutoff(t)`.
  void PlayNoise(double start, double length, uint32_t seed, const std::function<double(double)>& amp,
                 const std::function<double(double)>& cutoff, bool highPassToo = false) {
    Noise noise(seed);
    LowPass lp, hpBase;
    long first = std::lround(start * kRate);
    long count = std::lround(length * kRate);
    for (long i = 0; i < count; ++i) {
      double t = static_cast<double>(i) / kRate;
      double x = lp.Step(noise.Next(), cutoff(t));
      if (highPassToo) x -= hpBase.Step(x, cutoff(t) * 0.35);
      Add(first + i, x * amp(t));
    }
  }

  // Removes any DC, fades the ends of a one-shot to silence and scales the
  // peak to `peakDb` (below 0 dBFS, so nothing clips).
  void Finish(double peakDb) {
    double mean = 0;
    for (double s : samples_) mean += s;
    mean /= static_cast<double>(samples_.size());
    for (double& s : samples_) s -= mean;
    if (!circular_) {
      size_t fadeIn = std::min<size_t>(samples_.size() / 4, kRate / 1000);      // 1 ms
      size_t fadeOut = std::min<size_t>(samples_.size() / 4, kRate * 8 / 1000);  // 8 ms
      for (size_t i = 0; i < fadeIn; ++i) samples_[i] *= static_cast<double>(i) / fadeIn;
      for (size_t i = 0; i < fadeOut; ++i) samples_[samples_.size() - 1 - i] *= static_cast<double>(i) / fadeOut;
      // The fades moved the mean a little; a second pass keeps the ends at 0.
      double m2 = 0;
      for (double s : samples_) m2 += s;
      m2 /= static_cast<double>(samples_.size());
      for (size_t i = 0; i < samples_.size(); ++i) {
        double w = std::sin(kPi * static_cast<double>(i) / static_cast<double>(samples_.size() - 1));
        samples_[i] -= m2 * w * kPi / 2.0;  // the window's mean is 2/pi
      }
    }
    double peak = 0;
    for (double s : samples_) peak = std::max(peak, std::fabs(s));
    if (peak > 0)
      for (double& s : samples_) s *= Db(peakDb) / peak;
  }

  bool Write(const fs::path& file) const {
    std::vector<unsigned char> out;
    auto u32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
      out.push_back(static_cast<unsigned char>(v));
      out.push_back(static_cast<unsigned char>(v >> 8));
    };
    auto tag = [&](const char* t) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(t[i]));
    };
    uint32_t dataBytes = static_cast<uint32_t>(samples_.size() * 2);
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (double s : samples_) {
      long v = std::lround(std::clamp(s, -1.0, 1.0) * 32767.0);
      u16(static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(f);
  }

 private:
  static double Envelope(const Note& n, double t) {
    double a = n.attack > 0 ? std::min(1.0, t / n.attack) : 1.0;
    double d = n.decay > 0 ? std::exp(-std::max(0.0, t - n.attack) / n.decay) : 1.0;
    double left = n.length - t;
    double r = n.release > 0 ? std::clamp(left / n.release, 0.0, 1.0) : 1.0;
    // Raised-cosine edges: no corner at the start or the end of a note.
    a = 0.5 - 0.5 * std::cos(kPi * a);
    r = 0.5 - 0.5 * std::cos(kPi * r);
    return a * d * r;
  }

  std::vector<double> samples_;
  bool circular_;
};

// ---- effects ---------------------------------------------------------------

Track Click() {
  Track t(0.06, false);
  t.Play({.length = 0.06, .hz = 1500, .endHz = 1100, .gain = 1, .attack = 0.001, .decay = 0.012});
  t.PlayNoise(0, 0.004, 11, [](double) { return 0.25; }, [](double) { return 6000.0; });
  t.Finish(-6);
  return t;
}

Track BallCollider() {
  Track t(0.08, false);
  t.Play({.length = 0.08, .hz = 1046.5, .endHz = 980, .gain = 1, .attack = 0.001, .decay = 0.016});
  t.Play({.length = 0.05, .hz = 2093, .gain = 0.3, .attack = 0.001, .decay = 0.008});
  t.Finish(-6);
  return t;
}

Track Ray() {
  Track t(0.45, false);
  t.Play({.length = 0.45, .hz = 2000, .endHz = 300, .wave = Wave::Square, .gain = 0.6, .attack = 0.004,
          .decay = 0.15, .release = 0.05});
  t.Play({.length = 0.45, .hz = 1000, .endHz = 150, .gain = 0.5, .attack = 0.004, .decay = 0.18,
          .release = 0.05});
  t.Finish(-4);
  return t;
}

Track TimeWarn() {
  Track t(0.6, false);
  for (double start : {0.0, 0.25}) {
    t.Play({.start = start, .length = 0.16, .hz = 880, .wave = Wave::Triangle, .gain = 0.8, .attack = 0.005,
            .decay = 0.2, .release = 0.04});
    t.Play({.start = start, .length = 0.16, .hz = 1760, .gain = 0.2, .attack = 0.005, .decay = 0.1,
            .release = 0.04});
  }
  t.Finish(-4);
  return t;
}

Track GetDiamondReward() {
  Track t(0.7, false);
  const double notes[] = {88, 95, 100};  // E6, B6, E7
  for (int i = 0; i < 3; ++i)
    t.Play({.start = 0.08 * i, .length = 0.7 - 0.08 * i, .hz = MidiToHz(notes[i]), .wave = Wave::Bell,
            .gain = 0.6, .attack = 0.002, .decay = 0.18, .release = 0.1});
  t.Finish(-4);
  return t;
}

Track GetBall() {
  Track t(0.18, false);
  t.Play({.length = 0.18, .hz = 500, .endHz = 1000, .gain = 1, .attack = 0.003, .decay = 0.06, .release = 0.03});
  t.Finish(-5);
  return t;
}

Track AddBall() {
  Track t(0.55, false);
  const double notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6
  for (int i = 0; i < 4; ++i)
    t.Play({.start = 0.07 * i, .length = 0.55 - 0.07 * i, .hz = MidiToHz(notes[i]), .wave = Wave::Triangle,
            .gain = 0.6, .attack = 0.003, .decay = 0.12, .release = 0.05});
  t.Finish(-4);
  return t;
}

Track Rocket() {
  Track t(1.4, false);
  auto swell = [](double s) { return std::min(1.0, s / 0.3) * std::clamp((1.4 - s) / 0.5, 0.0, 1.0); };
  t.PlayNoise(0, 1.4, 21, [&](double s) { return 1.2 * swell(s); },
              [](double s) { return 300.0 * std::pow(10.0, s / 1.4); });
  t.Play({.length = 1.4, .hz = 80, .endHz = 160, .wave = Wave::Triangle, .gain = 0.35, .attack = 0.3,
          .release = 0.5});
  t.Finish(-3);
  return t;
}

Track ShipFly() {
  Track t(1.0, false);
  auto bell = [](double s) {
    double x = std::sin(kPi * s / 1.0);
    return x * x;
  };
  t.PlayNoise(0, 1.0, 31, [&](double s) { return 1.5 * bell(s); },
              [](double s) { return 800.0 + 2500.0 * std::sin(kPi * s); }, true);
  t.Play({.length = 1.0, .hz = 420, .endHz = 240, .gain = 0.25, .attack = 0.3, .release = 0.4});
  t.Finish(-4);
  return t;
}

Track Bomb() {
  Track t(1.2, false);
  t.PlayNoise(0, 1.2, 41, [](double s) { return std::min(1.0, s / 0.002) * std::exp(-s / 0.25); },
              [](double s) { return 200.0 + 3800.0 * std::exp(-s / 0.15); });
  t.Play({.length = 1.2, .hz = 90, .endHz = 40, .gain = 0.9, .attack = 0.002, .decay = 0.2, .release = 0.2});
  t.Finish(-2);
  return t;
}

Track TimeBack() {
  Track t(0.9, false);
  double at = 0;
  for (int i = 0; i < 6; ++i) {  // ticks coming faster, like a clock wound back
    t.Play({.start = at, .length = 0.04, .hz = i % 2 ? 1800.0 : 2200.0, .gain = 0.7, .attack = 0.001,
            .decay = 0.008});
    at += 0.16 - 0.02 * i;
  }
  t.Play({.length = 0.9, .hz = 300, .endHz = 1200, .wave = Wave::Triangle, .gain = 0.3, .attack = 0.2,
          .release = 0.3, .vibratoHz = 7, .vibratoDepth = 0.3});
  t.Finish(-4);
  return t;
}

Track Lose() {
  Track t(1.4, false);
  const double notes[] = {67, 64, 60, 55};  // G4 E4 C4 G3, falling
  for (int i = 0; i < 4; ++i) {
    bool last = i == 3;
    t.Play({.start = 0.22 * i, .length = last ? 0.74 : 0.3, .hz = MidiToHz(notes[i]), .wave = Wave::Triangle,
            .gain = 0.7, .attack = 0.01, .decay = last ? 0.5 : 0.25, .release = last ? 0.3 : 0.08,
            .vibratoHz = last ? 5.0 : 0.0, .vibratoDepth = last ? 0.25 : 0});
  }
  t.Finish(-4);
  return t;
}

Track Win() {
  Track t(1.6, false);
  const double notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6, rising
  for (int i = 0; i < 4; ++i)
    t.Play({.start = 0.12 * i, .length = 0.25, .hz = MidiToHz(notes[i]), .wave = Wave::Triangle, .gain = 0.6,
            .attack = 0.005, .decay = 0.2, .release = 0.06});
  for (double n : notes)
    t.Play({.start = 0.5, .length = 1.1, .hz = MidiToHz(n), .wave = Wave::Triangle, .gain = 0.35, .attack = 0.01,
            .decay = 0.6, .release = 0.4});
  t.Play({.start = 0.5, .length = 1.1, .hz = MidiToHz(96), .wave = Wave::Bell, .gain = 0.15, .attack = 0.005,
          .decay = 0.3, .release = 0.3});
  t.Finish(-3);
  return t;
}

Track GameStart() {
  Track t(0.95, false);
  t.Play({.length = 0.16, .hz = MidiToHz(67), .wave = Wave::Triangle, .gain = 0.6, .attack = 0.005, .decay = 0.2,
          .release = 0.05});
  t.Play({.start = 0.15, .length = 0.16, .hz = MidiToHz(72), .wave = Wave::Triangle, .gain = 0.6,
          .attack = 0.005, .decay = 0.2, .release = 0.05});
  for (double n : {76.0, 79.0, 84.0})
    t.Play({.start = 0.3, .length = 0.65, .hz = MidiToHz(n), .wave = Wave::Triangle, .gain = 0.4,
            .attack = 0.008, .decay = 0.35, .release = 0.25});
  t.Finish(-3);
  return t;
}

// ---- background loops --------------------------------------------------------

struct Chord {
  int root;               // MIDI note of the bass root (octave 2)
  std::vector<int> pad;   // voiced chord tones around middle C
};

struct Song {
  double bpm;
  std::vector<Chord> bars;  // one chord per 4/4 bar
  // Lead rhythm patterns (beat, length in beats, chord tone index 0..3 with
  // 3 = root an octave up), cycled over the bars.
  std::vector<std::vector<std::array<double, 3>>> patterns;
  uint32_t seed;
};

Track RenderSong(const Song& song) {
  const double beat = 60.0 / song.bpm;
  const double bar = 4 * beat;
  Track t(bar * static_cast<double>(song.bars.size()), true);
  for (size_t b = 0; b < song.bars.size(); ++b) {
    const Chord& c = song.bars[b];
    double at = bar * static_cast<double>(b);
    // Pad: soft chord held over the bar, overlapping into the next one.
    for (int n : c.pad)
      t.Play({.start = at, .length = bar + 0.5, .hz = MidiToHz(n), .wave = Wave::Triangle, .gain = 0.13,
              .attack = 0.35, .release = 0.6, .vibratoHz = 4.5, .vibratoDepth = 0.04});
    // Bass: root on beats 1 and 3, fifth on the "and" of 4.
    for (double beatAt : {0.0, 2.0})
      t.Play({.start = at + beatAt * beat, .length = beat * 1.6, .hz = MidiToHz(c.root), .gain = 0.55,
              .attack = 0.01, .decay = 0.45, .release = 0.1});
    t.Play({.start = at + 3.5 * beat, .length = beat * 0.5, .hz = MidiToHz(c.root + 7), .gain = 0.4,
            .attack = 0.01, .decay = 0.2, .release = 0.06});
    // Lead: chord tones an octave above the pad.
    const auto& pattern = song.patterns[b % song.patterns.size()];
    std::vector<int> tones = c.pad;
    std::sort(tones.begin(), tones.end());
    tones.push_back(tones.front() + 12);
    for (const auto& step : pattern) {
      int tone = tones[static_cast<size_t>(step[2]) % tones.size()] + 12;
      t.Play({.start = at + step[0] * beat, .length = step[1] * beat, .hz = MidiToHz(tone), .gain = 0.22,
              .attack = 0.015, .decay = 0.5, .release = 0.08, .vibratoHz = 5, .vibratoDepth = 0.08});
    }
    // Soft shaker on the off-beats keeps the loop moving.
    for (int k = 0; k < 4; ++k)
      t.PlayNoise(at + (k + 0.5) * beat, 0.05, song.seed + static_cast<uint32_t>(b * 4 + k),
                  [](double s) { return 0.12 * std::exp(-s / 0.012); }, [](double) { return 9000.0; }, true);
  }
  t.Finish(-6);
  return t;
}

Track Bg1() {
  // 80 BPM, C major: C Am F G twice; 8 bars = 24 s.
  Chord C{36, {60, 64, 67}}, Am{33, {57, 60, 64}}, F{29, {57, 60, 65}}, G{31, {55, 59, 62}};
  Song song{80,
            {C, Am, F, G, C, Am, F, G},
            {{{0, 1, 2}, {1, 1, 1}, {2, 1.5, 0}, {3.5, 0.5, 1}},
             {{0, 1.5, 1}, {1.5, 0.5, 2}, {2, 2, 3}},
             {{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 1}},
             {{0, 2, 2}, {2, 1, 1}, {3, 1, 0}}},
            101};
  return RenderSong(song);
}

Track Bg2() {
  // 120 BPM, A minor: Am F C G Am F C G Dm Am F E; 12 bars = 24 s; E leads home.
  Chord Am{33, {57, 60, 64}}, F{29, {57, 60, 65}}, C{36, {55, 60, 64}}, G{31, {55, 59, 62}},
      Dm{38, {57, 62, 65}}, E{28, {56, 59, 64}};
  Song song{120,
            {Am, F, C, G, Am, F, C, G, Dm, Am, F, E},
            {{{0, 0.5, 0}, {0.5, 0.5, 1}, {1, 1, 2}, {2, 0.5, 3}, {2.5, 0.5, 2}, {3, 1, 1}},
             {{0, 1.5, 2}, {1.5, 0.5, 1}, {2, 2, 0}},
             {{0, 0.5, 1}, {0.5, 0.5, 2}, {1, 0.5, 3}, {1.5, 1.5, 2}, {3, 1, 1}},
             {{0, 2, 1}, {2, 1, 2}, {3, 1, 0}}},
            202};
  return RenderSong(song);
}

struct Sound {
  const char* name;
  Track (*make)();
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: soundgen OUTPUT_DIR\n";
    return 2;
  }
  const Sound sounds[] = {
      {"click", Click},       {"ballCollider", BallCollider},
      {"ray", Ray},           {"timeWarn", TimeWarn},
      {"getDiamondReward", GetDiamondReward},
      {"getBall", GetBall},   {"add_ball", AddBall},
      {"Rocket", Rocket},     {"shipfly", ShipFly},
      {"bomb_1", Bomb},       {"timeBack", TimeBack},
      {"lose", Lose},         {"win", Win},
      {"gamestart", GameStart},
      {"bg_1", Bg1},          {"bg_2", Bg2},
  };
  fs::path dir = fs::path(argv[1]) / "Sounds";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::cerr << "soundgen: cannot create " << dir << ": " << ec.message() << "\n";
    return 1;
  }
  for (const Sound& s : sounds) {
    fs::path file = dir / (std::string(s.name) + ".wav");
    // Write beside the target and rename, so a failed run never leaves a
    // truncated clip behind.
    fs::path tmp = file;
    tmp += ".tmp";
    if (!s.make().Write(tmp)) {
      std::cerr << "soundgen: cannot write " << tmp << "\n";
      return 1;
    }
    fs::rename(tmp, file, ec);
    if (ec) {
      std::cerr << "soundgen: cannot rename " << tmp << ": " << ec.message() << "\n";
      return 1;
    }
  }
  return 0;
}
