/*
 * Counts ball sprites by probing the asset roots for consecutive files, keeps the number in a
 * static that Rescan empties, and uses it to bound the ids turned into sprite paths.
 */
#include "screens/ball_skins.h"

#include <filesystem>
#include <optional>

#include "platform/resources.h"
#include "screens/player_data_manager.h"

namespace ball_skins {

namespace {

std::optional<int>& Cached() {
  static std::optional<int> count;
  return count;
}

bool SpriteFileExists(int id) {
  const std::string rel = "Sprites/ball_" + std::to_string(id) + ".svg";
  std::error_code ec;
  for (const auto& root : engine::Resources::Roots())
    if (std::filesystem::is_regular_file(root / rel, ec)) return true;
  return false;
}

}  // namespace

int Count() {
  std::optional<int>& cached = Cached();
  if (!cached) {
    // Files for 1, 2 and 4 give a count of 2, because the first gap ends the loop.
    int n = 0;
    while (SpriteFileExists(n + 1)) ++n;
    cached = n;
  }
  return *cached;
}

void Rescan() { Cached().reset(); }

std::string SpritePath(int id) {
  if (id < 1 || id > Count()) id = 1;
  return "Sprites/ball_" + std::to_string(id);
}

void Install() {
  PlayerDataManager::SetBallSkinCountProvider([] { return Count(); });
}

}  // namespace ball_skins
