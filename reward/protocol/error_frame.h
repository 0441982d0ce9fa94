// The framing of error reports posted to the music error endpoint. The game
// writes it and the server reads it, so both take it from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wire {

// Payloads of this many bytes or more use the long frame.
constexpr std::size_t kLongFrameThreshold = 32764;

// Long frame (payload n >= 32764): 00 00, n + 8 as big-endian 32 bits, the
// payload, 00 00. Short frame: the payload followed by 00 00 00 00.
inline std::string EncodeErrorFrame(std::string_view payload) {
  std::string out;
  if (payload.size() >= kLongFrameThreshold) {
    std::uint32_t total = static_cast<std::uint32_t>(payload.size() + 8);
    out.append(2, '\0');
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((total >> shift) & 0xFF));
    out.append(payload);
    out.append(2, '\0');
  } else {
    out.append(payload);
    out.append(4, '\0');
  }
  return out;
}

}  // namespace wire
