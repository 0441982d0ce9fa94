#pragma once
// The block view and warning marker templates, built in code: one child
// graphic per block type id (named by the id) with its sprite, life text,
// mask halves, rotation and hit collider on layer "Block".
#include "platform/scene.h"

class BlockGraphic;

namespace block_prefab {

// Half the side of a one-cell graphic at scale 1.
constexpr float kHalfCell = 0.45f;

// A new block view; `localPitch` is the distance between two cell centres in
// the view's own (scaled) units, which sizes the multi-cell graphics. Its
// graphics are made when first shown (Block::Init), unless `allNow`; either
// way each takes the same instance ids, in the same place among the view's
// children.
engine::GameObject* CreateBlockView(float localPitch, bool allNow = false);
// The graphic of `type` for a view made above, whose graphics' ids start at
// `firstId`; null for a type that has none. The caller puts it in its place.
BlockGraphic* MakeDeferredGraphic(engine::GameObject* view, int type, int firstId, float localPitch);
// The pitch for the board as MapManager measured it (one cell plus the gap).
float CurrentLocalPitch();
engine::GameObject* CreateWarningMarker();
// Whether a block of the type shows its life as a number.
bool ShowsLife(int type);

}  // namespace block_prefab
