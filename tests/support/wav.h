#pragma once
// Test helper: writes small WAV and Ogg files with known lengths.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bvtest {

inline void PutLe(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A silent 16-bit PCM WAV of `frames` frames; `extraChunk` goes before "data".
inline std::string WavBytes(uint32_t rate, uint16_t channels, uint32_t frames, bool extraChunk = false,
                            uint16_t format = 1, uint16_t bits = 16) {
  uint16_t block = static_cast<uint16_t>(channels * bits / 8);
  std::string fmt = "fmt ";
  PutLe(fmt, 16, 4);
  PutLe(fmt, format, 2);
  PutLe(fmt, channels, 2);
  PutLe(fmt, rate, 4);
  PutLe(fmt, uint64_t(rate) * block, 4);
  PutLe(fmt, block, 2);
  PutLe(fmt, bits, 2);
  std::string extra;
  if (extraChunk) {
    extra = "LIST";
    PutLe(extra, 5, 4);
    extra += "abcde";
    extra.push_back('\0');  // odd sizes are padded
  }
  std::string data = "data";
  PutLe(data, uint64_t(frames) * block, 4);
  data.append(size_t(frames) * block, '\0');
  std::string out = "RIFF";
  PutLe(out, 4 + fmt.size() + extra.size() + data.size(), 4);
  out += "WAVE" + fmt + extra + data;
  return out;
}

inline std::string OggPage(uint64_t granule, const std::string& packet) {
  std::string page = "OggS";
  page.push_back('\0');  // version
  page.push_back('\0');  // flags
  PutLe(page, granule, 8);
  PutLe(page, 1, 4);  // serial
  PutLe(page, 0, 4);  // sequence
  PutLe(page, 0, 4);  // checksum (not checked by the reader)
  page.push_back(1);  // one segment
  page.push_back(static_cast<char>(packet.size()));
  return page + packet;
}

// An Ogg Vorbis stream skeleton: identification page plus a last page whose
// granule position is `samples`.
inline std::string OggVorbisBytes(uint32_t rate, uint8_t channels, uint64_t samples) {
  std::string id = "\x01vorbis";
  PutLe(id, 0, 4);
  id.push_back(static_cast<char>(channels));
  PutLe(id, rate, 4);
  id.append(14, '\0');
  return OggPage(0, id) + OggPage(samples / 2, std::string(20, 'x')) + OggPage(samples, std::string(20, 'y'));
}

inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace bvtest
