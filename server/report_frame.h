// The framing of error reports posted to "MusicError", and the clean-up of
// report texts before they are stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "reward/protocol/error_frame.h"

namespace server {

using wire::kLongFrameThreshold;

// Long frame (payload n >= 32764): 00 00, n + 8 as big-endian 32 bits, the
// payload, 00 00. Short frame: the payload followed by 00 00 00 00. Returns
// the payload, or nothing when the body is not a well-formed frame.
inline std::optional<std::string> DecodeErrorFrame(std::string_view body) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(body[i]); };
  if (body.size() >= kLongFrameThreshold + 8 && byte(0) == 0 && byte(1) == 0) {
    std::uint32_t total = (std::uint32_t{byte(2)} << 24) | (std::uint32_t{byte(3)} << 16) |
                          (std::uint32_t{byte(4)} << 8) | std::uint32_t{byte(5)};
    if (total != body.size() || byte(body.size() - 1) != 0 || byte(body.size() - 2) != 0) return std::nullopt;
    return std::string(body.substr(6, body.size() - 8));
  }
  if (body.size() < 4 || body.size() - 4 >= kLongFrameThreshold) return std::nullopt;
  for (std::size_t i = body.size() - 4; i < body.size(); ++i)
    if (byte(i) != 0) return std::nullopt;
  return std::string(body.substr(0, body.size() - 4));
}

// The encoder is the game's (shared with it); tests and the fuzz target
// round-trip through it.
using wire::EncodeErrorFrame;

// Valid UTF-8 without NUL bytes: anything else becomes U+FFFD, so any
// report can be stored as text by either database.
inline std::string CleanText(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  const char* kReplacement = "\xEF\xBF\xBD";
  std::size_t i = 0;
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + len <= in.size() && c != 0;
    std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; ok && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(in[i + k]);
      if ((cc >> 6) != 0x2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are invalid too.
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
               (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
      ok = false;
    if (ok) {
      out.append(in.substr(i, len));
      i += len;
    } else {
      out.append(kReplacement);
      ++i;
    }
  }
  return out;
}

}  // namespace server
