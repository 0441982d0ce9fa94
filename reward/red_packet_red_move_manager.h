#pragma once
// The shared flight of gold into the gold display: a few coins fly from a
// point to the display's button, which bumps as each lands; the end action
// runs once, after the last coin has landed. Lives for the whole run.
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "platform/math.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"

enum class RedPacketMoveType { Gold = 0 };

class RedPacketRedMoveManager : public engine::Component {
 public:
  // Made on first use on an object of its own that survives scene changes.
  static RedPacketRedMoveManager* Instance();

  // The coin picture and its size in the target canvas' units.
  std::string Gold = "Sprites/coin";
  float goldSize = 72;

  // Flies gold from `startPos` to the newest gold display; without one on
  // screen `endAction` runs at once.
  void AddGold(engine::Vec3 startPos, std::function<void()> endAction);
  void Move(engine::Vec3 startPos, engine::GameObject* endPos, std::function<void()> endAction,
            RedPacketMoveType type = RedPacketMoveType::Gold);

  // The newest gold display's button (the gold displays install it).
  static std::function<engine::GameObject*()>& target();

  int flightsRunning() const { return static_cast<int>(pending_.size()); }

  // A flight cut short (the manager destroyed) still runs its end action, so
  // nothing waiting for it is left hanging.
  void OnDestroy() override;

 private:
  struct Flight {
    engine::Vec3 start;
    engine::Ref<engine::GameObject> end;
    std::function<void()> action;
    std::shared_ptr<engine::Tween> bump = std::make_shared<engine::Tween>();
  };
  engine::Routine GoldMove(std::list<Flight>::iterator flight);
  static void Finish(std::list<Flight>& flights, std::list<Flight>::iterator flight);
  std::list<Flight> pending_;
};
