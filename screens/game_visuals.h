#pragma once
// Draws the board's world objects. The game keeps what they look like as
// component state (BlockGraphic, BlockSprite, BlockLifeText, BlockMask, Ball,
// the aim dots and ghost ball of DrawRay, EffectVisual); this turns that state
// into world sprites (engine::SpriteRenderer) every frame, after the game has
// updated, so the engine's draw list shows it. It never changes game state.
#include <string>

#include "platform/math.h"
#include "platform/scene.h"

namespace game_visuals {

// Sorting orders inside the world layer, bottom to top.
enum Order : int {
  kBlockBody = 0,
  kBlockIcon = 1,
  kDigitOutline = 2,
  kDigitFill = 3,
  kMask = 4,
  kGift = 5,
  kWarning = 6,
  kBallTrail = 7,
  kAimDot = 8,
  kGhostBall = 9,
  kBall = 10,
  kEffect = 20,
  kRayBeam = 21,
  kScorePopUp = 22,
};

// Sprite of a block graphic by its type id ("Sprites/block_14").
std::string BlockSpritePath(int type);
// The untinted overlay of a type whose body is tinted or hidden (bomb,
// diamond, red packet); empty for the others.
std::string BlockIconPath(int type);
// Sprite of an effect template ("Prefabs/Effects/RayEffect" -> "Sprites/fx_RayEffect").
std::string EffectSpritePath(const std::string& kind);
// World size of an effect's sprite before its transform's scale.
engine::Vec2 EffectSize(const std::string& kind);

// Glyph sprites of a number (digits, "x" of the ball counter, "+" of a
// gain), fill and outline.
inline std::string DigitPath(char digit) {
  return std::string("Sprites/digit_") + (digit == '+' ? std::string("plus") : std::string(1, digit));
}
inline std::string DigitOutlinePath(char digit) { return DigitPath(digit) + "_outline"; }
// The soft streak behind a flying ball and the beam of a ray.
inline constexpr char kBallTrailSprite[] = "Sprites/ball_trail";
inline constexpr char kRayBeamSprite[] = "Sprites/fx_RayBeam";
// Segments of a ball's trail: one per drawn frame it remembers.
inline constexpr int kBallTrailSegments = 8;

// Brings the sprites of every active object below `root` up to date.
void Sync(engine::GameObject& root);
// The same for the whole current scene.
void SyncScene();

// Put one on any object of the game scene: it syncs the scene before every
// drawn frame (headless runs draw none, so they pay nothing for it).
class GameVisuals : public engine::Component {
 public:
  void OnEnable() override;
  void OnDisable() override;

 private:
  int hook_ = 0;
};

}  // namespace game_visuals
