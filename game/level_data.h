#pragma once
// A parsed level: two 11-column layers (block type, block life) read from a
// level map text, plus the numbers the level configuration line gives it.
#include <optional>
#include <string>
#include <vector>

using LayerRows = std::vector<std::vector<int>>;

class LevelData {
 public:
  static constexpr const char* KEY_LAYER_TYPE = "[layer] type";
  static constexpr const char* KEY_LAYER_DATA = "data";
  static constexpr int kColumns = 11;
  // Most balls a level may start with (its line's count, extra balls
  // included); the shipped levels give 5 to 62. Outside input (a level line,
  // a configuration record) could otherwise ask for millions.
  static constexpr int kMaxBallCount = 1000;
  static constexpr int maxDiamondNum = 3;

  int ballStartNum = 0;
  int demondRewardNum = 0;
  LayerRows layer1Data;  // block type per cell
  LayerRows layer2Data;  // block life per cell, after scaling
  int blockAllCount = 0;
  int starMultiple = 0;
  int currDiamondNum = 0;
  int currRandomDiamondNum = 0;

  // Parses a map text, lives above 1 scaled by `blockLifeRecent`, then seeds
  // the diamond blocks. On a malformed text it answers false with the reason
  // in `error` and leaves this object unchanged.
  bool InitLayerData(const std::string& text, float blockLifeRecent, std::string* error = nullptr);
  void AddDiamondBlock();
  int GetBlockCount() const;

  // Element 1 (balls) and element 2 (star multiplier) of a configuration line.
  static std::optional<int> ParseLevelBallNumConfig(const std::string& line, std::string* error = nullptr);
  static std::optional<int> ParseLevelStarMultiConfig(const std::string& line, std::string* error = nullptr);

  int threeStarScore() const;
  int twoStarScore() const;
  int oneStarScore() const;
};

// Helpers of the two level text formats, shared with the level tools.
namespace level_text {

// Splits at every occurrence of `sep`, keeping empty pieces ("a,,b" -> 3).
std::vector<std::string> Split(const std::string& text, const std::string& sep);
// Without blanks and line breaks at either end.
std::string Trim(const std::string& text);
// A decimal integer with optional sign; blanks and line breaks around it allowed.
std::optional<int> ParseInt(const std::string& text);
// value above 1 -> round(factor x value), a half going to the even integer.
std::optional<int> ScaleLife(int value, float blockLifeRecent);

}  // namespace level_text
