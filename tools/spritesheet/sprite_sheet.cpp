// Renders every SVG of a folder into one labelled contact sheet (PNG), with
// the same loader the game draws its sprites with, so a sprite that the
// loader cannot read shows up as an empty red cell.
//
//   brickvolley-spritesheet <sprite dir> <out.png> [columns]
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sdl/sdl_fonts.h"

namespace fs = std::filesystem;

// Exits with 2 on a usage error, and with 1 when there is nothing to draw, SDL does not start, the
// PNG cannot be written or a sprite is unreadable.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <sprite dir> <out.png> [columns]\n", argv[0]);
    return 2;
  }
  const fs::path dir = argv[1];
  // Text that is not a number reads as 0 and is raised to 1, because the column count is a divisor
  // below.
  const int columns = argc > 3 ? std::max(1, std::atoi(argv[3])) : 12;
  std::vector<fs::path> files;
  // With an error code, a folder that cannot be opened gives an empty range instead of an
  // exception, and the check after the loop reports it.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".svg") files.push_back(entry.path());
  if (ec || files.empty()) {
    std::fprintf(stderr, "no .svg files in %s\n", dir.c_str());
    return 1;
  }
  // Directory order is unspecified; sorting keeps each sprite in the same cell from run to run.
  std::sort(files.begin(), files.end());
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::fprintf(stderr, "SDL init failed: %s\n", SDL_GetError());
    return 1;
  }
  engine::sdl::FontSet fonts;
  const bool haveFonts = fonts.Open();

  constexpr int kCell = 132, kArt = 112, kLabel = 22;
  // Rounds up so that a part-filled last row gets its space: 25 files in 12 columns give (25 + 11)
  // / 12 = 3 rows.
  const int rows = static_cast<int>((files.size() + columns - 1) / columns);
  SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, columns * kCell, rows * (kCell + kLabel), 32,
                                                      SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 0x2b, 0x1f, 0x78));
  int failed = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    // Index 13 with 12 columns is column 1, row 1, so its cell starts at x 132, y 154.
    const int cx = static_cast<int>(i % columns) * kCell, cy = static_cast<int>(i / columns) * (kCell + kLabel);
    // A checker behind every sprite so white and dark art both show.
    for (int y = 0; y < kArt; y += 14)
      for (int x = 0; x < kArt; x += 14) {
        SDL_Rect r{cx + 10 + x, cy + 10 + y, 14, 14};
        const bool dark = ((x + y) / 14) % 2;
        SDL_FillRect(sheet, &r, dark ? SDL_MapRGB(sheet->format, 0x55, 0x55, 0x66)
                                     : SDL_MapRGB(sheet->format, 0x77, 0x77, 0x88));
      }
    SDL_RWops* rw = SDL_RWFromFile(files[i].c_str(), "rb");
    SDL_Surface* art = rw ? IMG_LoadSizedSVG_RW(rw, kArt, kArt) : nullptr;
    // The SVG loader leaves the stream open, so it is closed here whether or not the art was read.
    if (rw) SDL_RWclose(rw);
    if (!art) {
      ++failed;
      std::fprintf(stderr, "unreadable: %s\n", files[i].c_str());
      SDL_Rect r{cx + 10, cy + 10, kArt, kArt};
      SDL_FillRect(sheet, &r, SDL_MapRGB(sheet->format, 0xff, 0, 0));
    } else {
      // Art smaller than the box is centred: a width of 56 is shifted right by (112 - 56) / 2 =
      // 28.
      SDL_Rect dst{cx + 10 + (kArt - art->w) / 2, cy + 10 + (kArt - art->h) / 2, art->w, art->h};
      SDL_SetSurfaceBlendMode(art, SDL_BLENDMODE_BLEND);
      SDL_BlitSurface(art, nullptr, sheet, &dst);
      SDL_FreeSurface(art);
    }
    if (haveFonts) {
      if (SDL_Surface* label = fonts.Render(files[i].stem().string(), 15, false, 0)) {
        // A label wider than the cell starts at the cell's left edge instead of at a negative
        // offset. Its top is at cy + 126, just below the art box, which ends at cy + 122.
        SDL_Rect dst{cx + std::max(0, (kCell - label->w) / 2), cy + kCell - 6, label->w, label->h};
        SDL_BlitSurface(label, nullptr, sheet, &dst);
        SDL_FreeSurface(label);
      }
    }
  }
  const int saved = IMG_SavePNG(sheet, argv[2]);
  SDL_FreeSurface(sheet);
  fonts.Close();
  TTF_Quit();
  SDL_Quit();
  if (saved != 0) {
    std::fprintf(stderr, "cannot write %s: %s\n", argv[2], IMG_GetError());
    return 1;
  }
  std::printf("%zu sprites, %d unreadable -> %s\n", files.size(), failed, argv[2]);
  // The sheet is written even when sprites failed, but the exit code still tells a calling script
  // about them.
  return failed ? 1 : 0;
}
