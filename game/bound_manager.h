#pragma once
// The four invisible walls around the play field. The floor is tagged and
// layered "Ground" (a ball touching it lands); the other three "Bound".
#include "platform/physics.h"
#include "platform/scene.h"

class BoundManager : public engine::Component {
 public:
  static BoundManager* Instance();

  engine::GameObject* TopBoundObj = nullptr;
  engine::GameObject* BottomBoundObj = nullptr;
  engine::GameObject* LeftBoundObj = nullptr;
  engine::GameObject* RightBoundObj = nullptr;
  float extraSize = 3;
  float width = 10;  // wall thickness
  float boundRadius = 0;

  void Awake() override;
  void OnDestroy() override;
  // Places and sizes the walls from GameSetting's bounds.
  void Init();

 private:
  engine::GameObject* MakeWall(const char* name, const char* marker);
};
