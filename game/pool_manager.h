#pragma once
// The game-wide object pool: balls, aim dots, block views and warning
// markers are taken and returned, never destroyed during a run. Pools grow on
// demand and never shrink; free objects are inactive. An object of a type is
// made by the factory set for its type, else from the template "Prefabs/" +
// its name (Ball, RayPoint, Block, BlockTips); block views and markers fall
// back to the board's code-built templates when neither exists.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <unordered_set>
#include <string>
#include <vector>

#include "game/game_types.h"
#include "platform/scene.h"

class PoolManager {
 public:
  static PoolManager& instance();

  // "Prefabs/" + the type's name ("Prefabs/" alone for an unknown type).
  static std::string ResourcePath(PoolType type);

  // The first free object of the type, activated; a new one when none is free.
  engine::GameObject* GetObj(PoolType type);
  // Back to the free list, deactivated. The taker resets position, parent
  // and content. Returning an object twice keeps one entry.
  void RecyleObj(PoolType type, engine::GameObject* obj);
  // Every live object ever made for the type (empty if none).
  std::vector<engine::GameObject*> GetAllPool(PoolType type);
  // A new object from the template "Prefabs/" + path; null (logged) when
  // there is no such template.
  engine::GameObject* InstantiateObj(const std::string& path);

  // How a new object of the type is made, ahead of its template (the ball
  // manager registers its code-built ball). An empty factory removes it.
  void SetFactory(PoolType type, std::function<engine::GameObject*()> factory);

  // Free objects of the type (tests and diagnostics).
  int FreeCount(PoolType type);
  // Free-list entries that taking and returning have looked at so far, all
  // types (tests and diagnostics). A return looks at one; a take at one plus
  // each dead entry it drops, once. So it grows with the calls made, never
  // with how many objects the pool holds.
  uint64_t FreeListVisits() const { return freeListVisits_; }

 private:
  PoolManager() = default;
  engine::GameObject* Make(PoolType type);

  // Objects die with their scene (a reset, a test); their handles read empty then.
  // The free objects of a type, oldest first, and their instance ids (ids
  // are never reused), so taking and returning one are constant time however
  // many a volley holds.
  struct FreeList {
    std::deque<engine::Ref<engine::GameObject>> queue;
    std::unordered_set<int> ids;
  };
  std::map<PoolType, FreeList> poolDis;
  std::map<PoolType, std::vector<engine::Ref<engine::GameObject>>> AllPoolDic;
  std::map<PoolType, size_t> liveAtLastSweep_;  // AllPoolDic's size after its dead were last dropped
  std::map<PoolType, std::function<engine::GameObject*()>> factories_;
  uint64_t freeListVisits_ = 0;
};
