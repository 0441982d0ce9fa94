#pragma once
// Small level maps for tests, in the compact form scenarios take.
#include <string>
#include <vector>

namespace simtest {

// A map text: `rows` rows of 11 cells, every cell type 0 except those given.
struct Cell {
  int row, column, type, life;
};
inline std::string Map(int rows, const std::vector<Cell>& cells) {
  std::vector<int> types(rows * 11, 0), lives(rows * 11, 0);
  for (const Cell& c : cells) {
    types[c.row * 11 + c.column] = c.type;
    lives[c.row * 11 + c.column] = c.life;
  }
  auto layer = [](const std::vector<int>& v) {
    std::string s;
    for (int x : v) s += std::to_string(x) + ",";
    return s;
  };
  return "[map]=type=" + layer(types) + "=life=" + layer(lives);
}

}  // namespace simtest
