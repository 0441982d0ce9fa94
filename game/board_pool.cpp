/*
 * Hands out board objects by type and takes them back for reuse. Objects waiting to be taken sit
 * in poolDis, while AllPoolDic lists what GetObj had to make, so an object in use is found only in
 * the second.
 */
#include "game/board_pool.h"

#include <algorithm>

#include "game/block_prefab.h"

BoardPool& BoardPool::Instance() {
  static BoardPool pool;
  return pool;
}

BoardPool::BoardPool() {
  factories_[PoolType::block] = [] { return block_prefab::CreateBlockView(block_prefab::CurrentLocalPitch()); };
  factories_[PoolType::blockTips] = [] { return block_prefab::CreateWarningMarker(); };
}

void BoardPool::SetFactory(PoolType type, std::function<engine::GameObject*()> factory) {
  factories_[type] = std::move(factory);
}

engine::GameObject* BoardPool::GetObj(PoolType type) {
  auto& free = poolDis[type];
  // Objects die with their scene (a reset, a test); their handles read empty then.
  while (!free.empty()) {
    engine::GameObject* obj = free.front().get();
    free.erase(free.begin());
    // The entry has already left the free list, so an object that is dead or about to be destroyed
    // is dropped for good and the next one is tried.
    if (obj && !obj->destroyPending()) {
      obj->SetActive(true);
      return obj;
    }
  }
  auto it = factories_.find(type);
  engine::GameObject* obj = it != factories_.end() && it->second ? it->second() : engine::GameObject::Create();
  auto& all = AllPoolDic[type];
  // Dead handles are swept only when a new object is made, which keeps the list from growing from
  // scene to scene.
  all.erase(std::remove_if(all.begin(), all.end(), [](const auto& ref) { return !ref; }), all.end());
  all.emplace_back(obj);
  obj->SetActive(true);
  return obj;
}

void BoardPool::RecyleObj(PoolType type, engine::GameObject* obj) {
  if (!obj) return;
  auto& free = poolDis[type];
  // A second entry would let GetObj give one object to two takers.
  if (std::find(free.begin(), free.end(), obj) != free.end()) return;  // returned twice
  free.emplace_back(obj);
  obj->SetActive(false);
}

std::vector<engine::GameObject*> BoardPool::GetAllPool(PoolType type) {
  std::vector<engine::GameObject*> out;
  for (const auto& ref : AllPoolDic[type])
    if (ref) out.push_back(ref.get());
  return out;
}
