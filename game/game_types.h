#pragma once
// Enumerations shared across the game core; the numeric values are stored
// and exchanged, so they never change.

enum class GameMode { Normal = 0, Infinite = 1, Hundred = 2 };

enum class PropsType {
  BackToLastMove = 0,
  AllBlockSubLife = 1,
  AddOneHundredBall = 2,
  DestroyLastRow = 3,
  AddOneNullRow = 4,
  SuperAim = 5,
};

enum class PoolType { ball = 0, rayPoint = 1, block = 2, blockTips = 3 };

enum class InputType { None = 0, Down = 1, Drag = 2, Up = 3 };

enum class ColliderDir { Left = 0, Right = 1, Top = 2, Bottom = 3 };
