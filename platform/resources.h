#pragma once
// Text resources loaded by path from the assets folder.
//
// A path names a resource relative to the assets root, without extension:
// "map/mapdata12", "Configs/GameConfig/GameConfig". The lookup tries the exact
// name first, then the name with ".txt", ".json" and ".bytes", in that order;
// only regular files count. Overrides (tests, the scenario runner) are checked
// before any file, with the same order of names.
//
// A missing resource answers nullopt without logging: callers decide whether
// that is an error. A path that could leave the assets root (a ".." part, an
// absolute path, a NUL byte) or is empty answers nullopt with an error logged.
//
// The assets root is, in order: SetRoot(dir); $BRICKVOLLEY_ASSETS; the build's
// assets folder (BV_DEFAULT_ASSETS_DIR) when it exists; "assets" beside the
// executable. After the assets root come the extra roots of AddRoot, in the
// order added, and last the generated assets that the build makes (sounds):
// $BRICKVOLLEY_GENERATED_ASSETS, else the build's folder
// (BV_GENERATED_ASSETS_DIR) when it exists, else "generated-assets" beside
// the executable. The first root holding the file wins. Nothing is cached, so
// edits to files and overrides show at once. All calls are thread-safe.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Resources {
 public:
  static std::optional<std::string> LoadText(const std::string& path);
  static bool Exists(const std::string& path);

  // An empty dir goes back to the environment and build defaults.
  static void SetRoot(const std::filesystem::path& dir);
  static std::filesystem::path Root();

  // Extra roots searched after the assets root, in the order added. Adding a
  // root twice keeps the first place; an empty dir is ignored.
  static void AddRoot(const std::filesystem::path& dir);
  static void RemoveRoot(const std::filesystem::path& dir);
  // Every root in search order: the assets root, the extra roots, the
  // generated assets root.
  static std::vector<std::filesystem::path> Roots();

  // The file behind a binary resource (sounds, images): the first regular
  // file named path + one of `extensions` (tried in order, per root). Follows
  // the path rules of LoadText; overrides do not apply.
  static std::optional<std::filesystem::path> FindFile(const std::string& path,
                                                       const std::vector<std::string>& extensions);

  // Makes LoadText(path) answer text until ClearOverrides(). The path follows
  // the same rules as LoadText; an unsafe one is refused with an error logged.
  static bool Override(const std::string& path, const std::string& text);
  static void ClearOverrides();
};

}  // namespace engine
