#pragma once
// A minimal PNG writer (8-bit RGB, one IDAT chunk) for the bot's chart.
#include <cstdint>
#include <string>
#include <vector>

namespace bot {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
  Image(int w, int h, uint32_t background);
  void Set(int x, int y, uint32_t color);
  void Rect(int x0, int y0, int x1, int y1, uint32_t color);  // inclusive, clipped
  // Draws `text` in a 5 x 7 pixel font, each pixel `scale` wide, its top
  // left corner at (x, y); a character the font lacks is drawn as a box.
  // Answers the width drawn.
  int Text(int x, int y, const std::string& text, uint32_t color, int scale = 1);
  static int TextWidth(const std::string& text, int scale = 1);
};

// False with a message when the file cannot be written.
bool WritePng(const Image& image, const std::string& path, std::string& error);

}  // namespace bot
