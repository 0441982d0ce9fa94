#pragma once
// The reward economy in the game's scene: makes the reward core, points its
// hooks at the game (texts, toasts, balls, board, badges, milestones) and
// initialises it with each loaded record.
#include "platform/scene.h"

namespace reward_wiring {

// Creates the core's object and fills every hook between it and the game.
// Without a configuration loader in the scene (loaderRuns false), the record
// installed now is the loaded one and initialises the core at once.
void Install(bool loaderRuns);
// Empties the hooks Install filled.
void Clear();

// Whether a record has been loaded (windows wire their red-packet views then).
bool IsConfigLoaded();
// A window's red-packet view: once a record has loaded, the core is
// initialised again with the current record and its entry placed on `view`.
void InitRedPacket(engine::GameObject* view);

}  // namespace reward_wiring
