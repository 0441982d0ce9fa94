// The JSON record reader on the records the game reads from outside: the
// configuration document (a group of records), the app configuration, a
// stored level record. The first byte picks the record. A failed read must
// say why and leave the record as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/app_config.h"
#include "config/game_config.h"
#include "platform/json_map.h"
#include "platform/log.h"
#include "screens/player_level_data.h"

namespace {

template <class T>
void ReadOnto(const std::string& text) {
  T record;
  const std::string before = engine::json::WriteText(record);
  engine::json::Result r = engine::json::Parse(text, record);
  if (!r && (r.error.empty() || engine::json::WriteText(record) != before)) std::abort();
  if (r) engine::json::WriteText(record);  // what was read can be written back
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetEcho(false), true);
  (void)quiet;
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0: ReadOnto<GameConfigGroup<BrickConfig>>(text); break;
    case 1: ReadOnto<PlayerLevelData>(text); break;
    case 2: AppConfig::FromText(text); break;
    default: {
      std::string error;
      auto doc = engine::json::ParseOrderedDocument(text, error);
      if (!doc && error.empty()) std::abort();
      if (doc) engine::json::Dump(*doc);
      break;
    }
  }
  return 0;
}
