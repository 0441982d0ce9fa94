#pragma once
// The board's object pool: block views and warning markers are taken and
// returned, never destroyed during a run. Free objects are inactive. This is
// the small pool the board needs until the game-wide pool manager exists;
// it keeps that manager's operation names so callers need not change.
#include <functional>
#include <map>
#include <vector>

#include "game/game_types.h"
#include "platform/scene.h"

class BoardPool {
 public:
  static BoardPool& Instance();

  // The first free object of the type, activated; a new one when none is free.
  engine::GameObject* GetObj(PoolType type);
  // Back to the free list, deactivated. The taker resets position, parent and content.
  void RecyleObj(PoolType type, engine::GameObject* obj);
  // Every live object ever made for the type.
  std::vector<engine::GameObject*> GetAllPool(PoolType type);

  // How a new object of a type is made (the block view and marker templates
  // are registered by default).
  void SetFactory(PoolType type, std::function<engine::GameObject*()> factory);

 private:
  BoardPool();
  std::map<PoolType, std::vector<engine::Ref<engine::GameObject>>> poolDis;
  std::map<PoolType, std::vector<engine::Ref<engine::GameObject>>> AllPoolDic;
  std::map<PoolType, std::function<engine::GameObject*()>> factories_;
};
