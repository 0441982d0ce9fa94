#include "game/level_files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

// Reads straight from the assets folder until the engine's resource loader
// serves text assets; then this becomes a call to it.
std::optional<std::string> LoadLevelText(const std::string& path) {
  const char* env = std::getenv("BV_ASSETS_DIR");
  std::string root = (env && *env) ? env : BV_DEFAULT_ASSETS_DIR;
  for (const char* extension : {".txt", ""}) {
    std::ifstream in(root + "/" + path + extension, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  return std::nullopt;
}
