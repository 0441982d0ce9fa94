/*
 * Checks the chart image code from both ends: the PNG file it writes and the text it draws into
 * pixels. The first test takes the written file apart chunk by chunk and inflates it with zlib, so
 * it doesn't rely on the writer's own code to read it back. The text test samples the pixel buffer
 * directly and never touches a file. The last one covers the error path.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/bot/png.h"

namespace {

uint32_t Be32(const std::string& s, size_t at) {
  // The cast to an unsigned byte comes first because a plain char may be signed, and 0xFF would
  // then spread ones over the higher bytes. Bytes 00 00 01 02 give 258.
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
         uint8_t(s[at + 3]);
}

// The chart's PNG carries the pixels it was given: the header names the size,
// every chunk's CRC holds and the image data inflates to the scanlines.
TEST(Png, WritesTheImageItWasGiven) {
  bot::Image img(3, 2, 0x102030);
  img.Set(2, 1, 0xff0000);
  img.Set(5, 5, 0x00ff00);  // outside: ignored
  std::string path = ::testing::TempDir() + "bv_png_test.png";
  std::string error;
  ASSERT_TRUE(bot::WritePng(img, path, error)) << error;
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  std::string png = buf.str();
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::string idat;
  size_t at = 8;
  int chunks = 0;
  // A chunk has 12 bytes besides its data: length, type and CRC, 4 each. The closing chunk has no
  // data and is exactly that long, hence the <=.
  while (at + 12 <= png.size()) {
    uint32_t len = Be32(png, at);
    std::string type = png.substr(at + 4, 4);
    // The CRC covers the type and the data but not the length, so the slice starts at the type.
    std::string body = png.substr(at + 4, 4 + len);
    EXPECT_EQ(Be32(png, at + 8 + len), crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())) << type;
    if (type == "IHDR") {
      EXPECT_EQ(Be32(png, at + 8), 3u);
      EXPECT_EQ(Be32(png, at + 12), 2u);
    }
    if (type == "IDAT") idat += png.substr(at + 8, len);
    at += 12 + len;
    ++chunks;
  }
  EXPECT_EQ(chunks, 3);
  // Two scanlines of one filter byte and 3 pixels of 3 bytes make 20 bytes. The filler differs
  // from every expected byte, so a byte left unwritten would show in the comparison.
  std::string raw(2 * (1 + 3 * 3), '\xee');
  uLongf size = raw.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(idat.data()),
                       idat.size()),
            Z_OK);
  EXPECT_EQ(size, raw.size());
  // The explicit lengths keep the zero bytes, which would otherwise end the string. The leading
  // zero is the scanline's filter type, none.
  std::string row0 = std::string("\0", 1) + std::string("\x10\x20\x30\x10\x20\x30\x10\x20\x30", 9);
  std::string row1 = std::string("\0", 1) + std::string("\x10\x20\x30\x10\x20\x30\xff\x00\x00", 9);
  EXPECT_EQ(raw, row0 + row1);
  std::remove(path.c_str());
}

// The chart's labels: a glyph lands where it is asked to, scaled; a
// character the font lacks shows as a box rather than vanishing.
TEST(Png, TextDrawsGlyphsScaledAndBoxesUnknownCharacters) {
  auto lit = [](const bot::Image& img, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * img.width + x) * 3;
    return img.rgb[at] == 0 && img.rgb[at + 1] == 0 && img.rgb[at + 2] == 0;
  };
  auto rows = [&](const bot::Image& img, int scale) {
    std::vector<std::string> out;
    // Takes the top left pixel of each scaled cell, so both scales reduce to the same 5 x 7
    // pattern.
    for (int y = 0; y < 7 * scale; y += scale) {
      std::string row;
      for (int x = 0; x < 5 * scale; x += scale) row += lit(img, x, y) ? '#' : '.';
      out.push_back(row);
    }
    return out;
  };
  const std::vector<std::string> one = {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."};
  for (int scale : {1, 2}) {
    bot::Image img(12 * scale, 7 * scale, 0xffffff);
    EXPECT_EQ(img.Text(0, 0, "1", 0x000000, scale), 5 * scale);
    EXPECT_EQ(rows(img, scale), one) << "scale " << scale;
    // At scale 2 the lit cell in column 2, row 0 covers x 4..5 and y 0..1. This is its far corner,
    // which the sampling above skips.
    if (scale == 2) EXPECT_TRUE(lit(img, 5, 1));  // each pixel is scale x scale
  }
  bot::Image box(5, 7, 0xffffff);
  box.Text(0, 0, "?", 0x000000);
  EXPECT_EQ(rows(box, 1), (std::vector<std::string>{"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"}));
  // Each character advances 6 pixels, less the gap after the last: 29 x 2 = 58. Empty text must
  // give 0, not a negative width.
  EXPECT_EQ(bot::Image::TextWidth("level", 2), (5 * 6 - 1) * 2);
  EXPECT_EQ(bot::Image::TextWidth(""), 0);
}

TEST(Png, AnUnwritablePathIsAnError) {
  bot::Image img(1, 1, 0);
  std::string error;
  EXPECT_FALSE(bot::WritePng(img, "/nonexistent-dir/x.png", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

}  // namespace
