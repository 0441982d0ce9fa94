#pragma once
// The ball skin catalogue: skins are the sprites "Sprites/ball_<id>", ids
// from 1 without gaps, as shipped under the assets' Sprites folder.
#include <string>

namespace ball_skins {

// Number of consecutive skins found from id 1 (counted once, then cached;
// Rescan() after the assets root changes).
int Count();
void Rescan();
// Sprite path of a skin; an id outside 1..Count() falls back to skin 1.
std::string SpritePath(int id);
// Makes PlayerDataManager::GetBallSkinLength() answer Count().
void Install();

}  // namespace ball_skins
