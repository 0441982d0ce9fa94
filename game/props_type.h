#pragma once
// Prop names. They are part of stored data: the player's stock of each prop
// is kept under "PLAYER_PROPS_DATA" + the name.
#include <array>
#include <string>

#include "game/game_types.h"

inline constexpr std::array<PropsType, 6> kAllPropsTypes = {
    PropsType::BackToLastMove, PropsType::AllBlockSubLife, PropsType::AddOneHundredBall,
    PropsType::DestroyLastRow, PropsType::AddOneNullRow,   PropsType::SuperAim,
};

// The member name ("SuperAim"); a value outside the enumeration gives its
// decimal number, as enum names do when printed.
inline std::string PropsTypeName(PropsType type) {
  switch (type) {
    case PropsType::BackToLastMove: return "BackToLastMove";
    case PropsType::AllBlockSubLife: return "AllBlockSubLife";
    case PropsType::AddOneHundredBall: return "AddOneHundredBall";
    case PropsType::DestroyLastRow: return "DestroyLastRow";
    case PropsType::AddOneNullRow: return "AddOneNullRow";
    case PropsType::SuperAim: return "SuperAim";
  }
  return std::to_string(static_cast<int>(type));
}
