/*
 * Parses a level's map text into a type layer and a life layer, reads numbers from its
 * configuration line and works out the star scores. InitLayerData splits the text, checks both
 * layers cell by cell, stores them together and then turns some normal blocks into diamond blocks.
 * Parsing failures come back as false or an empty optional, with a message for the caller if it
 * passed a string for one.
 */
#include "game/level_data.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "game/block_type.h"
#include "platform/log.h"
#include "platform/random.h"

namespace level_text {

// Keeps empty pieces: "a,,b" gives three, and an empty text gives one empty piece, so the result
// has at least one element and back() is valid on it. The separator must not be empty, or the
// search would not advance.
std::vector<std::string> Split(const std::string& text, const std::string& sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = text.find(sep, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + sep.size();
  }
}

std::string Trim(const std::string& text) {
  constexpr const char* kBlank = " \t\r\n\v\f";
  size_t first = text.find_first_not_of(kBlank);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

std::optional<int> ParseInt(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return std::nullopt;
  const char* begin = trimmed.data();
  const char* end = begin + trimmed.size();
  // from_chars takes a leading '-' but not '+'; the files may carry either.
  if (*begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
  int value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // The whole text must be used up, so "12a" is refused, as is a number too large for int.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Rounds halves to the even neighbour: 5 * 0.5 = 2.5 becomes 2, while 7 * 0.5 = 3.5 becomes 4.
// Values up to 1 skip the scaling, so an empty cell stays 0 and a life of 1 stays 1.
std::optional<int> ScaleLife(int value, float blockLifeRecent) {
  if (value <= 1) return value;
  // The product is taken in float on purpose: level lives were tuned with it.
  const float product = blockLifeRecent * static_cast<float>(value);
  const double p = product;
  // NaN would pass the range test below, since both of its comparisons are false, and then reach
  // the cast.
  if (!std::isfinite(p)) return std::nullopt;
  const double floor = std::floor(p);
  const double fraction = p - floor;
  double rounded = floor;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) rounded = floor + 1;
  if (rounded < INT_MIN || rounded > INT_MAX) return std::nullopt;
  return static_cast<int>(rounded);
}

}  // namespace level_text

namespace {

// Prepares raw level text for an error message: on one line, in quotes and cut to at most 24 bytes
// before the dots.
std::string Shown(const std::string& raw) {
  constexpr size_t kMax = 24;
  std::string s = level_text::Trim(raw);
  for (char& ch : s)
    if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
  if (s.size() > kMax) {
    // Cut before a character, never inside one (UTF-8 continuation bytes are 10xxxxxx).
    size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s = s.substr(0, cut) + "...";
  }
  return "\"" + s + "\"";
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Reads one layer list: `rows` rows of 11 values from the front of `values`.
bool ReadLayer(const std::vector<std::string>& values, int rows, const char* layer, float blockLifeRecent,
               bool scale, LayerRows& out, std::string* error) {
  // The extra last row is not read from the text and stays all zero, so 2 parsed rows give 3
  // stored ones.
  out.assign(rows + 1, std::vector<int>(LevelData::kColumns, 0));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < LevelData::kColumns; ++c) {
      // Cells are stored row after row: row 2, column 3 is value 2 * 11 + 3 = 25. The caller must
      // have checked that the list holds rows * 11 values.
      const std::string& raw = values[static_cast<size_t>(r) * LevelData::kColumns + c];
      std::optional<int> value = level_text::ParseInt(raw);
      std::string where = std::string(layer) + " layer row " + std::to_string(r) + " column " + std::to_string(c);
      if (!value) {
        SetError(error, where + ": " + Shown(raw) + " is not an integer");
        return false;
      }
      if (scale) {
        // A negative life counts as no block at all, so the level would be
        // won with its blocks still standing.
        if (*value < 0) {
          SetError(error, where + ": life " + std::to_string(*value) + " is negative");
          return false;
        }
        std::optional<int> scaled = level_text::ScaleLife(*value, blockLifeRecent);
        // A negative result can come from a negative factor, because the value itself was checked
        // above.
        if (!scaled || *scaled < 0) {
          char factor[32];
          std::snprintf(factor, sizeof factor, "%g", static_cast<double>(blockLifeRecent));
          SetError(error, where + ": life " + std::to_string(*value) + " out of range after scaling by " + factor);
          return false;
        }
        value = scaled;
      } else if (!BlockType::IsDefined(*value)) {
        // Placed, it would be drawn as nothing and never counted.
        SetError(error, where + ": " + std::to_string(*value) + " is not a block type");
        return false;
      }
      out[r][c] = *value;
    }
  }
  return true;
}

// Commas are dropped rather than used as separators; single spaces divide the elements. "12, 30,
// 5" becomes "12 30 5", where index 1 is 30. Two spaces in a row produce an empty element, which
// takes up an index and does not parse as an integer.
std::optional<int> ConfigElement(const std::string& line, size_t index, const char* what, std::string* error) {
  std::string noCommas;
  noCommas.reserve(line.size());
  for (char ch : line)
    if (ch != ',') noCommas.push_back(ch);
  std::vector<std::string> elements = level_text::Split(noCommas, " ");
  if (index >= elements.size()) {
    SetError(error, "configuration line " + Shown(line) + " has no " + what);
    return std::nullopt;
  }
  std::optional<int> value = level_text::ParseInt(elements[index]);
  if (!value) SetError(error, std::string(what) + " " + Shown(elements[index]) + " is not an integer");
  return value;
}

// The limits are tested before the cast because converting an out-of-range double to int is
// undefined.
int ClampToInt(double value) {
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);  // truncates toward zero
}

}  // namespace

bool LevelData::InitLayerData(const std::string& text, float blockLifeRecent, std::string* error) {
  std::vector<std::string> pieces = level_text::Split(text, "=");
  if (pieces.size() < 5) {
    SetError(error, "map text has " + std::to_string(pieces.size()) +
                        " piece(s) split at \"=\"; the type layer is piece 2 and the life layer piece 4");
    return false;
  }
  std::vector<std::string> types = level_text::Split(pieces[2], ",");
  std::vector<std::string> lives = level_text::Split(pieces[4], ",");
  // The text after the last comma is never a value: each value ends with a comma.
  types.back() = "0";
  lives.back() = "0";
  // For 22 values that each end with a comma, the split gives 23 pieces, and 23 / 11 leaves 2
  // rows. Pieces beyond the last full row are ignored.
  const int rows = static_cast<int>(types.size() / kColumns);
  if (rows == 0) {
    SetError(error, "type layer holds no complete row of 11 values");
    return false;
  }
  const size_t needed = static_cast<size_t>(rows) * kColumns;
  if (lives.size() < needed) {
    SetError(error, "life layer holds " + std::to_string(lives.size()) + " values, the type layer needs " +
                        std::to_string(needed));
    return false;
  }
  // Both layers are read into locals first, so a failure in either leaves the level's current
  // layers unchanged.
  LayerRows layer1;
  LayerRows layer2;
  if (!ReadLayer(types, rows, "type", blockLifeRecent, false, layer1, error)) return false;
  if (!ReadLayer(lives, rows, "life", blockLifeRecent, true, layer2, error)) return false;
  layer1Data = std::move(layer1);
  layer2Data = std::move(layer2);
  // Must follow the moves above, as it counts and rewrites the cells of layer1Data.
  AddDiamondBlock();
  return true;
}

// Works in two passes: the first counts the normal cells, the second numbers them from 0 in row
// order and converts those whose number was drawn. Drawing 0 and 3 changes the first and fourth
// normal cells. The life layer is not touched, so a converted block keeps its life.
void LevelData::AddDiamondBlock() {
  currDiamondNum = 0;
  currRandomDiamondNum = engine::Random::Range(1, 3);
  int normalCells = 0;
  for (const auto& row : layer1Data)
    for (int type : row)
      if (type == BlockType::_1_Normal) ++normalCells;
  // One normal cell and two wanted gives none, as the shipped levels expect;
  // never "wanting" a negative count when there is no normal cell at all.
  if (normalCells < currRandomDiamondNum) currRandomDiamondNum = normalCells > 0 ? normalCells - 1 : 0;
  engine::Log::Info("添加" + std::to_string(currRandomDiamondNum) + "个钻石块");

  std::vector<int> chosen;
  // Repeated draws are thrown away. The loop can finish because the wanted number was capped at
  // the count of normal cells.
  while (static_cast<int>(chosen.size()) < currRandomDiamondNum) {
    int pick = engine::Random::Range(0, normalCells);
    if (std::find(chosen.begin(), chosen.end(), pick) == chosen.end()) chosen.push_back(pick);
  }
  int number = 0;
  for (auto& row : layer1Data) {
    for (int& type : row) {
      if (type != BlockType::_1_Normal) continue;
      if (std::find(chosen.begin(), chosen.end(), number) != chosen.end()) {
        type = BlockType::_25_DiamondReward;
        ++currDiamondNum;
      }
      // Converted cells are counted too, which keeps the numbering in step with the draws.
      ++number;
    }
  }
}

// Goes by life alone, so a cell with a type but a life of 0 is not counted.
int LevelData::GetBlockCount() const {
  int count = 0;
  for (const auto& row : layer2Data)
    for (int life : row)
      if (life != 0) ++count;
  return count;
}

std::optional<int> LevelData::ParseLevelBallNumConfig(const std::string& line, std::string* error) {
  std::optional<int> balls = ConfigElement(line, 1, "ball count", error);
  // The range is tested only when parsing succeeded, so an earlier error message is kept.
  if (balls && (*balls < 1 || *balls > kMaxBallCount)) {
    SetError(error, "ball count " + std::to_string(*balls) + " is not 1 to " + std::to_string(kMaxBallCount));
    return std::nullopt;
  }
  return balls;
}

std::optional<int> LevelData::ParseLevelStarMultiConfig(const std::string& line, std::string* error) {
  return ConfigElement(line, 2, "star multiplier", error);
}

// The count is widened to long long before multiplying, and the result is clamped to int. The two
// lower scores are shares of the same product, truncated: 15 blocks with multiplier 3 give 45, 31
// and 2.
int LevelData::threeStarScore() const {
  return ClampToInt(static_cast<double>(static_cast<long long>(blockAllCount) * starMultiple));
}

int LevelData::twoStarScore() const {
  return ClampToInt(static_cast<double>(static_cast<long long>(blockAllCount) * starMultiple) * 0.7);
}

int LevelData::oneStarScore() const {
  return ClampToInt(static_cast<double>(static_cast<long long>(blockAllCount) * starMultiple) * 0.05);
}
