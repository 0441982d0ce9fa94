#pragma once
// The block view and warning marker templates, built in code: one child
// graphic per block type id (named by the id) with its sprite, life text,
// mask halves, rotation and hit collider on layer "Block".
#include "platform/scene.h"

namespace block_prefab {

// Half the side of a one-cell graphic at scale 1.
constexpr float kHalfCell = 0.45f;

// A new block view; `localPitch` is the distance between two cell centres in
// the view's own (scaled) units, which sizes the multi-cell graphics.
engine::GameObject* CreateBlockView(float localPitch);
// The pitch for the board as MapManager measured it (one cell plus the gap).
float CurrentLocalPitch();
engine::GameObject* CreateWarningMarker();
// Whether a block of the type shows its life as a number.
bool ShowsLife(int type);

}  // namespace block_prefab
