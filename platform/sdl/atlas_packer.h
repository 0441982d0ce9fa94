#pragma once
// Places rectangles in a square texture: rows ("shelves") of a fixed height,
// each keeping its free spans, so a freed place is reused by the next
// rectangle of about the same height and at most its width. Small textures
// of a frame (sprites, text runs) share one texture this way and draw in one
// batch instead of one draw per texture.
#include <optional>
#include <vector>

namespace engine::sdl {

class AtlasPacker {
 public:
  struct Place {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Place&) const = default;
  };

  explicit AtlasPacker(int size) : size_(size) {}

  // A place of at least w x h, or none when nothing fits.
  std::optional<Place> Allocate(int w, int h);
  // Gives back a place from Allocate (its shelf merges neighbouring spans).
  void Free(const Place& place);
  void Clear() { shelves_.clear(); }

  int size() const { return size_; }
  // Area taken by places not freed, counted at their shelf's height.
  long long used() const;

 private:
  struct Span {
    int x, w;
  };
  struct Shelf {
    int y, h;
    std::vector<Span> free;  // sorted by x, never adjacent
  };
  // Shelf heights round up to steps so texts of one size share shelves.
  static int ShelfHeight(int h);

  int size_;
  std::vector<Shelf> shelves_;
};

}  // namespace engine::sdl
