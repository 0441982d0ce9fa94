#pragma once
// Where the level loader gets its texts from. Kept in one place so the level
// code never knows how assets are stored.
#include <optional>
#include <string>

// The text asset at `path` ("map/mapdata12", relative to the assets folder,
// without extension); empty when there is none.
std::optional<std::string> LoadLevelText(const std::string& path);
