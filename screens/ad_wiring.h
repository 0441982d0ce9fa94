#pragma once
// Connects the game to the ad facade: the director's pass-level
// interstitial, every rewarded video of the game (BrickADManager), the
// native ads of the end and gold windows, the desktop ad network's views, and ad
// initialisation from a configuration record.
#include <optional>
#include <vector>

#include "config/game_config.h"

namespace ad_wiring {

// Fills the hooks; the scene calls it once its windows are registered.
void Install();
// Ad initialisation for a loaded record: the desktop network learns its units'
// settings from the ad sources, then the facade builds its strategy.
void InitAds(const std::optional<std::vector<AdConfig>>& adConfigs, const BrickConfig& config);
// Empties what Install filled.
void Clear();

}  // namespace ad_wiring
