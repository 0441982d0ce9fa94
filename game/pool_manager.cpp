/*
 * Hands out pooled objects and takes them back, keeping two lists per type: the free ones and
 * those ever made. GetObj reuses the oldest usable free object and otherwise calls Make; RecyleObj
 * puts an object back at the end of the queue. Both lists hold handles that read empty once their
 * object has died, so each reader has to check them.
 */
#include "game/pool_manager.h"

#include <algorithm>

#include "game/block_prefab.h"
#include "platform/log.h"
#include "platform/templates.h"

namespace {

void DropDead(std::vector<engine::Ref<engine::GameObject>>& list) {
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& ref) { return !ref; }), list.end());
}

}  // namespace

PoolManager& PoolManager::instance() {
  static PoolManager pool;
  return pool;
}

std::string PoolManager::ResourcePath(PoolType type) {
  switch (type) {
    case PoolType::ball: return "Prefabs/Ball";
    case PoolType::rayPoint: return "Prefabs/RayPoint";
    case PoolType::block: return "Prefabs/Block";
    case PoolType::blockTips: return "Prefabs/BlockTips";
  }
  return "Prefabs/";
}

void PoolManager::SetFactory(PoolType type, std::function<engine::GameObject*()> factory) {
  if (factory)
    factories_[type] = std::move(factory);
  else
    factories_.erase(type);
}

engine::GameObject* PoolManager::Make(PoolType type) {
  // A factory that returns null is not an error; the template is tried next, then the code-built
  // fallback.
  if (auto it = factories_.find(type); it != factories_.end())
    if (engine::GameObject* obj = it->second()) return obj;
  const std::string path = ResourcePath(type);
  if (engine::GameObject* obj = engine::Templates::Instantiate(path)) return obj;
  switch (type) {
    case PoolType::block: return block_prefab::CreateBlockView(block_prefab::CurrentLocalPitch());
    case PoolType::blockTips: return block_prefab::CreateWarningMarker();
    default: break;
  }
  engine::Log::Error("PoolManager: no template " + path + "; made an empty object");
  // Names the empty object after the last path part, "Ball" for "Prefabs/Ball".
  const size_t slash = path.find_last_of('/');
  return engine::GameObject::Create(slash == std::string::npos ? path : path.substr(slash + 1));
}

engine::GameObject* PoolManager::GetObj(PoolType type) {
  FreeList& free = poolDis[type];
  while (!free.queue.empty()) {
    ++freeListVisits_;
    engine::GameObject* obj = free.queue.front().get();
    free.queue.pop_front();
    if (!obj) continue;  // died with its scene; its id went with it
    // The id has to leave the set together with the queue entry, or the next return of this object
    // would be taken for a duplicate and it would never be queued again.
    free.ids.erase(obj->GetInstanceID());
    // An object already marked for destruction is dropped from the queue, and the search goes on.
    if (!obj->destroyPending()) {
      obj->SetActive(true);
      return obj;
    }
  }
  engine::GameObject* obj = Make(type);
  auto& all = AllPoolDic[type];
  // Dropping the dead only when the list has doubled keeps this linear overall.
  size_t& swept = liveAtLastSweep_[type];
  // With nothing swept yet the first sweep comes at 16 entries; if all 16 are alive, the next
  // comes at 48.
  if (all.size() >= 2 * swept + 16) {
    DropDead(all);
    swept = all.size();
  }
  all.emplace_back(obj);
  obj->SetActive(true);
  return obj;
}

void PoolManager::RecyleObj(PoolType type, engine::GameObject* obj) {
  if (!obj) return;
  FreeList& free = poolDis[type];
  ++freeListVisits_;  // the id set answers "already free?" in one look
  // Queued only if the id was new; a second entry would let two takers receive the same object.
  if (free.ids.insert(obj->GetInstanceID()).second) free.queue.emplace_back(obj);
  obj->SetActive(false);
}

std::vector<engine::GameObject*> PoolManager::GetAllPool(PoolType type) {
  std::vector<engine::GameObject*> out;
  auto it = AllPoolDic.find(type);
  if (it == AllPoolDic.end()) return out;
  // Includes objects in use as well as free ones, so callers must tell them apart themselves.
  for (const auto& ref : it->second)
    if (ref) out.push_back(ref.get());
  return out;
}

engine::GameObject* PoolManager::InstantiateObj(const std::string& path) {
  // Bypasses the pool lists, so GetAllPool does not report this object unless it was also made
  // there.
  engine::GameObject* obj = engine::Templates::Instantiate("Prefabs/" + path);
  if (!obj) engine::Log::Error("PoolManager: no template Prefabs/" + path);
  return obj;
}

int PoolManager::FreeCount(PoolType type) {
  FreeList& free = poolDis[type];
  int count = 0;
  // Dead entries stay queued until GetObj reaches them, so the queue's size alone could count too
  // many.
  for (const auto& ref : free.queue)
    if (ref) ++count;
  return count;
}
