// Level map texts and level configuration lines. The first byte picks the
// parser and, for maps, the life factor; a map that loads must hold only
// known block types and no negative life.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/block_type.h"
#include "game/level_data.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetEcho(false), true);
  (void)quiet;
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string error;
  if (pick & 1) {
    auto balls = LevelData::ParseLevelBallNumConfig(text, &error);
    if (balls && (*balls < 1 || *balls > LevelData::kMaxBallCount)) std::abort();
    LevelData::ParseLevelStarMultiConfig(text, &error);
    return 0;
  }
  static const float kFactors[] = {0.8f, 1.0f, 1.5f, 0.0f, -1.0f, 1e30f, 3e-39f};
  const float factor = kFactors[(pick >> 1) % (sizeof kFactors / sizeof kFactors[0])];
  LevelData level;
  if (!level.InitLayerData(text, factor, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const auto& row : level.layer1Data)
    for (int type : row)
      if (!BlockType::IsDefined(type)) std::abort();
  for (const auto& row : level.layer2Data)
    for (int life : row)
      if (life < 0) std::abort();
  return 0;
}
