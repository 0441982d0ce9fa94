// The generated sounds: every clip the game plays, well-formed, quiet enough
// never to clip, free of DC, silent at the ends (effects) or seamless at the
// wrap (loops), and the same bytes on every run.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A file that can't be opened comes back as an empty string, which ParseWav then turns down for
// its length.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Wav {
  int rate = 0, channels = 0, bits = 0;
  std::vector<int16_t> samples;
};

// Reads the canonical 44-byte-header files the generator writes.
bool ParseWav(const std::string& bytes, Wav* out) {
  // The length test must come first: the tag compares and the reads at fixed offsets below need
  // the 44 header bytes to be there.
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0 ||
      bytes.compare(12, 4, "fmt ") != 0 || bytes.compare(36, 4, "data") != 0)
    return false;
  // Reads n bytes, lowest first: 44 AC 00 00 in hex gives 0x44 + (0xAC << 8) = 68 + 44032 = 44100.
  // Without the cast to unsigned char, a byte from 0x80 up could be sign-extended and set the
  // higher bits too.
  auto u = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
  };
  out->channels = static_cast<int>(u(22, 2));
  out->rate = static_cast<int>(u(24, 4));
  out->bits = static_cast<int>(u(34, 2));
  uint32_t size = u(40, 4);
  // The RIFF size leaves out its own first 8 bytes, so it is the rest of the header plus the data.
  // With 1000 samples the data size is 2000, the RIFF size 2036 and the file 2044 bytes long; a
  // truncated file or one with extra chunks fails here.
  if (u(4, 4) != 36 + size || 44 + size != bytes.size()) return false;
  out->samples.resize(size / 2);
  // The read gives 0 to 65535 and the cast restores the sign: 65535 becomes -1.
  for (size_t i = 0; i < out->samples.size(); ++i) out->samples[i] = static_cast<int16_t>(u(44 + 2 * i, 2));
  return true;
}

struct Expected {
  const char* name;
  double minSeconds, maxSeconds;
  bool loop;
};

const Expected kSounds[] = {
    {"click", 0.02, 0.2, false},          {"ballCollider", 0.03, 0.2, false},
    {"ray", 0.1, 1.0, false},             {"timeWarn", 0.2, 1.5, false},
    {"getDiamondReward", 0.2, 1.5, false}, {"getBall", 0.05, 0.5, false},
    {"add_ball", 0.1, 1.0, false},        {"Rocket", 0.5, 3.0, false},
    {"shipfly", 0.3, 2.0, false},         {"bomb_1", 0.3, 2.0, false},
    {"timeBack", 0.3, 2.0, false},        {"lose", 0.5, 3.0, false},
    {"win", 0.5, 3.0, false},             {"gamestart", 0.3, 2.0, false},
    {"bg_1", 20, 30, true},               {"bg_2", 20, 30, true},
};

TEST(SoundgenTest, EveryClipIsCleanAndOfItsKind) {
  for (const Expected& e : kSounds) {
    SCOPED_TRACE(e.name);
    Wav wav;
    ASSERT_TRUE(ParseWav(Slurp(fs::path(BV_GENERATED_SOUNDS) / (std::string(e.name) + ".wav")), &wav));
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bits, 16);
    double seconds = static_cast<double>(wav.samples.size()) / wav.rate;
    EXPECT_GE(seconds, e.minSeconds);
    EXPECT_LE(seconds, e.maxSeconds);

    int peak = 0, maxStep = 0;
    double sum = 0;
    for (size_t i = 0; i < wav.samples.size(); ++i) {
      peak = std::max(peak, std::abs(int(wav.samples[i])));
      sum += wav.samples[i];
      // The largest jump between neighbouring samples, kept as the yardstick for the wrap of a
      // loop.
      if (i > 0) maxStep = std::max(maxStep, std::abs(int(wav.samples[i]) - int(wav.samples[i - 1])));
    }
    // In sample values the peak must lie from 8192 to 29490, and the mean within about 32.8 of
    // zero.
    EXPECT_LT(peak, 32767 * 0.9);   // headroom: below -0.9 dBFS
    EXPECT_GT(peak, 32767 * 0.25);  // and not silent
    EXPECT_LT(std::fabs(sum / static_cast<double>(wav.samples.size())), 32767 * 1e-3);  // no DC offset
    if (e.loop) {
      // The wrap from the last sample to the first is no bigger a jump than
      // the music makes anyway: no click at the loop point.
      int wrap = std::abs(int(wav.samples.front()) - int(wav.samples.back()));
      EXPECT_LE(wrap, maxStep);
    } else {
      EXPECT_EQ(wav.samples.front(), 0);
      EXPECT_EQ(wav.samples.back(), 0);
    }
  }
}

TEST(SoundgenTest, EachClipSoundsDifferent) {
  std::vector<std::string> seen;
  for (const Expected& e : kSounds) {
    std::string bytes = Slurp(fs::path(BV_GENERATED_SOUNDS) / (std::string(e.name) + ".wav"));
    // Compares whole files with the clips read before, so each pair is compared once.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), bytes), 0) << e.name;
    seen.push_back(bytes);
  }
}

TEST(SoundgenTest, RunsAreByteForByteTheSame) {
  bvtest::TempDir dir;
  std::string out = dir.path().string();
  // The argument list wants writable char pointers and a null at its end. The path's bytes belong
  // to `out`, which therefore has to live until the spawn.
  std::vector<char*> argv = {const_cast<char*>(BV_SOUNDGEN), out.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, BV_SOUNDGEN, nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  // The files may be read only after the child has ended. The exit code has a meaning only after a
  // normal exit, so a child killed by a signal fails at the next check.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const Expected& e : kSounds) {
    std::string name = std::string(e.name) + ".wav";
    EXPECT_EQ(Slurp(dir / "Sounds" / name), Slurp(fs::path(BV_GENERATED_SOUNDS) / name)) << e.name;
  }
}

}  // namespace
