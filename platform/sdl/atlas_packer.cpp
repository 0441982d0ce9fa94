/*
 * Allocate cuts each rectangle from the left end of a free span, opening a new shelf below the
 * last when none suits. Free returns the span to its shelf and joins it to its neighbours. Shelves
 * keep their height and position until Clear, even when wholly free.
 */
#include "platform/sdl/atlas_packer.h"

#include <algorithm>

namespace engine::sdl {

// Steps grow with the height: 20 becomes 24, 40 becomes 48, 130 becomes 160.
int AtlasPacker::ShelfHeight(int h) {
  const int step = h <= 32 ? 8 : h <= 128 ? 16 : 32;
  return (h + step - 1) / step * step;
}

std::optional<AtlasPacker::Place> AtlasPacker::Allocate(int w, int h) {
  if (w <= 0 || h <= 0 || w > size_ || h > size_) return std::nullopt;
  // Capped at the texture's size, or rounding up could refuse a height that fits.
  const int sh = std::min(size_, ShelfHeight(h));
  // The best-fitting shelf: the lowest one tall enough, but not one so tall
  // that a short rectangle would waste most of it.
  Shelf* best = nullptr;
  size_t bestSpan = 0;
  for (Shelf& s : shelves_) {
    // With h = 20 and sh = 24, shelves 20 to 36 tall qualify.
    if (s.h < h || s.h > sh + sh / 2) continue;
    if (best && s.h >= best->h) continue;
    for (size_t i = 0; i < s.free.size(); ++i)
      if (s.free[i].w >= w) {
        best = &s;
        bestSpan = i;
        break;
      }
  }
  if (!best) {
    const int top = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().h;
    if (top + sh > size_) return std::nullopt;
    shelves_.push_back({top, sh, {{0, size_}}});
    best = &shelves_.back();
    bestSpan = 0;
  }
  Span& span = best->free[bestSpan];
  Place p{span.x, best->y, w, h};
  span.x += w;
  span.w -= w;
  if (span.w == 0) best->free.erase(best->free.begin() + static_cast<long>(bestSpan));
  return p;
}

void AtlasPacker::Free(const Place& p) {
  for (Shelf& s : shelves_) {
    // Shelves never share a y, so it alone identifies one; an unmatched y changes nothing.
    if (s.y != p.y) continue;
    auto it = std::lower_bound(s.free.begin(), s.free.end(), p.x, [](const Span& a, int x) { return a.x < x; });
    it = s.free.insert(it, {p.x, p.w});
    // Merge with the span after, then with the one before.
    if (auto next = it + 1; next != s.free.end() && it->x + it->w == next->x) {
      it->w += next->w;
      s.free.erase(next);
    }
    if (it != s.free.begin()) {
      auto prev = it - 1;
      if (prev->x + prev->w == it->x) {
        prev->w += it->w;
        s.free.erase(it);
      }
    }
    return;
  }
}

long long AtlasPacker::used() const {
  long long total = 0;
  for (const Shelf& s : shelves_) {
    long long freeW = 0;
    for (const Span& f : s.free) freeW += f.w;
    // A place 100 wide on a shelf 24 tall counts as 2400, even if only 20 tall.
    total += static_cast<long long>(size_ - freeW) * s.h;
  }
  return total;
}

}  // namespace engine::sdl
