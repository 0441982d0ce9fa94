/*
 * Keeps an RGB picture in memory, draws filled rectangles and bitmap text into it, and encodes it
 * as a PNG with zlib. All drawing ends in Image::Set, which drops pixels outside the picture, so
 * shapes and labels may run over an edge. WritePng then turns the finished pixels into scanlines,
 * compresses them in one go, wraps the result in chunks and writes the whole file at the end.
 */
#include "tools/bot/png.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>

namespace bot {

// The buffer is sized in the initializer list because Rect already writes into it through Set.
Image::Image(int w, int h, uint32_t background) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3) {
  Rect(0, 0, w - 1, h - 1, background);
}

// Colours are 0xRRGGBB and the top byte is ignored. Pixels are stored row by row from the top: in
// a picture 10 wide, (3, 2) starts at byte (2 * 10 + 3) * 3 = 69.
void Image::Set(int x, int y, uint32_t color) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  p[0] = static_cast<uint8_t>(color >> 16);
  p[1] = static_cast<uint8_t>(color >> 8);
  p[2] = static_cast<uint8_t>(color);
}

// The corners may come in either order. Clamping the loop bounds keeps a huge rectangle from
// costing more than the picture's own pixels, and one wholly outside gives an empty range: at
// width 10, x from 12 to 15 runs from 12 to 9.
void Image::Rect(int x0, int y0, int x1, int y1, uint32_t color) {
  for (int y = std::max(0, std::min(y0, y1)); y <= std::min(height - 1, std::max(y0, y1)); ++y)
    for (int x = std::max(0, std::min(x0, x1)); x <= std::min(width - 1, std::max(x0, x1)); ++x) Set(x, y, color);
}

namespace {

// 5 x 7 glyphs, one row per byte, bit 4 the leftmost pixel: the digits and
// the letters the chart's labels use.
struct Glyph {
  char c;
  uint8_t rows[7];
};
// A label with a new character needs an entry here. Matching is exact, so upper-case letters are
// not found.
constexpr Glyph kGlyphs[] = {
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0c, 0x04, 0x08}},
    {'-', {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00}},
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}},
    {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}},
    {'3', {0x1e, 0x01, 0x01, 0x0e, 0x01, 0x01, 0x1e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}},
    {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}},
    {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}},
    {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
    {':', {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}},
    {'a', {0x00, 0x00, 0x0e, 0x01, 0x0f, 0x11, 0x0f}},
    {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1e}},
    {'d', {0x01, 0x01, 0x0d, 0x13, 0x11, 0x11, 0x0f}},
    {'e', {0x00, 0x00, 0x0e, 0x11, 0x1f, 0x10, 0x0e}},
    {'i', {0x04, 0x00, 0x0c, 0x04, 0x04, 0x04, 0x0e}},
    {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}},
    {'l', {0x0c, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'o', {0x00, 0x00, 0x0e, 0x11, 0x11, 0x11, 0x0e}},
    {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0e, 0x10, 0x0e, 0x01, 0x1e}},
    {'t', {0x08, 0x08, 0x1c, 0x08, 0x08, 0x09, 0x06}},
    {'u', {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0d}},
    {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0a, 0x04}},
    {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0a}},
    {'x', {0x00, 0x00, 0x11, 0x0a, 0x04, 0x0a, 0x11}},
};
constexpr int kGlyphW = 5, kGlyphH = 7, kGlyphGap = 1;

// Null means the font has no such glyph; Text substitutes its box.
const uint8_t* GlyphRows(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return g.rows;
  return nullptr;
}

}  // namespace

// The gap after the last glyph is not counted: two characters at scale 2 take (2 * 6 - 1) * 2 = 22
// pixels. Without the early return an empty text would get a negative width.
int Image::TextWidth(const std::string& text, int scale) {
  if (text.empty()) return 0;
  return (static_cast<int>(text.size()) * (kGlyphW + kGlyphGap) - kGlyphGap) * scale;
}

// Works byte by byte, so a multi-byte UTF-8 character becomes several boxes. A space draws nothing
// but still advances. Rect includes its end corner, hence the - 1: at scale 2 the second glyph
// column covers offsets 2 and 3.
int Image::Text(int x, int y, const std::string& text, uint32_t color, int scale) {
  static constexpr uint8_t kBox[kGlyphH] = {0x1f, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1f};
  int cx = x;
  for (char c : text) {
    if (c != ' ') {
      const uint8_t* rows = GlyphRows(c);
      if (!rows) rows = kBox;
      for (int r = 0; r < kGlyphH; ++r)
        for (int b = 0; b < kGlyphW; ++b)
          if (rows[r] & (0x10 >> b))
            Rect(cx + b * scale, y + r * scale, cx + (b + 1) * scale - 1, y + (r + 1) * scale - 1, color);
    }
    cx += (kGlyphW + kGlyphGap) * scale;
  }
  return TextWidth(text, scale);
}

namespace {

// PNG stores integers with the highest byte first: 258 becomes 00 00 01 02.
void Be32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xff));
}

// The length counts the data alone, while the checksum covers the type and the data but not the
// length. The type must have four characters.
void Chunk(std::string& out, const char* type, const std::string& data) {
  Be32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  Be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

bool WritePng(const Image& image, const std::string& path, std::string& error) {
  // Each scanline starts with filter byte 0 (none).
  std::string raw;
  raw.reserve(static_cast<size_t>(image.height) * (image.width * 3 + 1));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back('\0');
    raw.append(reinterpret_cast<const char*>(&image.rgb[static_cast<size_t>(y) * image.width * 3]),
               static_cast<size_t>(image.width) * 3);
  }
  // On input size is the room in the buffer, on return the bytes used, so the string has to be cut
  // to it afterwards.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 9) != Z_OK) {
    error = "compression failed";
    return false;
  }
  packed.resize(size);
  std::string header;
  Be32(header, static_cast<uint32_t>(image.width));
  Be32(header, static_cast<uint32_t>(image.height));
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit, RGB, deflate, no filter, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", "");
  // Binary mode prevents newline translation, which would damage the signature and the compressed
  // data. A failed open also shows up in the stream test after the write.
  std::ofstream out(path, std::ios::binary);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace bot
