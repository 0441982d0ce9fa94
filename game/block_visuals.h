#pragma once
// Drawable state of the board's objects. The game sets it; the renderer
// reads it. Nothing here draws.
#include <string>

#include "platform/math.h"
#include "platform/scene.h"

// A sprite's tint (alpha included).
class BlockSprite : public engine::Component {
 public:
  engine::Color color{1, 1, 1, 1};
};

// A number drawn on a block, with its outline.
class BlockLifeText : public engine::Component {
 public:
  std::string text;
  engine::Color outlineColor{0, 0, 0, 0};
  float outlineWidth = 0;
  bool bold = false;
};

class BlockMask;

// One child graphic of a block view, named by the type id it shows. Holds
// the parts a binding picks up; any of them may be absent.
class BlockGraphic : public engine::Component {
 public:
  BlockLifeText* lifeText = nullptr;
  BlockSprite* sprite = nullptr;
  BlockMask* mask = nullptr;
  engine::GameObject* shootPoint = nullptr;  // the launcher's muzzle
};
