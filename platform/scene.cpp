/*
 * Keeps the tree of game objects, runs their components' callbacks and frees them. Each object is
 * owned by its parent's child list or by the scene's roots, and the public operations keep that
 * list, the parent pointer and the structure version in step. An attached component is registered
 * for its update passes, awoken and enabled once its object is active, started from a queue, and
 * only then visited by the passes. During play, Destroy marks and queues, and ProcessDestroyed
 * frees later. Callbacks can change the tree at almost any step, which is why Refs are checked
 * again after them and loops go by index.
 */
#include "platform/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/log.h"

namespace engine {

namespace {
int nextInstanceId = 1;
InstanceIdRange* idRange = nullptr;  // the innermost live range, if any
}  // namespace

// Sets aside a block of consecutive ids: with the counter at 41, a count of 3 returns 41 and the
// next ordinary object gets 44.
int ReserveInstanceIds(int count) {
  const int first = nextInstanceId;
  nextInstanceId += count;
  return first;
}

// While it lives, new objects take their ids from this range instead of the global counter. Ranges
// nest like a stack through outer_, so they must be destroyed in the reverse order of their
// creation.
InstanceIdRange::InstanceIdRange(int first, int count)
    : first_(first), next_(first), end_(first + count), outer_(idRange) {
  idRange = this;
}
InstanceIdRange::~InstanceIdRange() { idRange = outer_; }

int TakeInstanceId() {
  if (!idRange) return nextInstanceId++;
  // end_ is exclusive: a range of first 10 and count 2 gives 10 and 11, and a third object aborts
  // the process. Going on would hand out an id that may belong to another object.
  if (idRange->next_ >= idRange->end_) {
    Log::Error("an object made in a reserved id range took more ids than were reserved");
    std::abort();
  }
  return idRange->next_++;
}

namespace {
// Positive degrees turn the x axis towards the y axis: (1, 0) by 90 gives (0, 1), up to rounding.
Vec2 Rotate(Vec2 v, float degrees) {
  float r = degrees * kDeg2Rad;
  // Most objects never turn: the cosine and sine of a zero angle are 1 and
  // that zero itself (its sign kept), so the result is the same bits.
  float c = r == 0 ? 1.0f : std::cos(r), s = r == 0 ? r : std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

// ---------------------------------------------------------------- Object

Object::Object() : id_(TakeInstanceId()), life_(std::make_shared<char>(0)) {}
Object::~Object() = default;

// ---------------------------------------------------------------- Transform

Transform* Transform::parent() const {
  GameObject* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

// Scales, rotates, then moves, and repeats this with each ancestor. With scale 2, rotation 90 and
// position (5, 0), the point (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
Vec2 Transform::TransformPoint(Vec2 local) const {
  Vec2 scaled{local.x * localScale_.x, local.y * localScale_.y};
  Vec2 p = Rotate(scaled, localRotation_) + localPosition_.xy();
  Transform* up = parent();
  return up ? up->TransformPoint(p) : p;
}

// Undoes TransformPoint in the opposite order, starting at the outermost ancestor. An axis with
// scale 0 has lost its coordinate, so it answers 0 instead of dividing by zero.
Vec2 Transform::InverseTransformPoint(Vec2 world) const {
  Transform* up = parent();
  Vec2 q = up ? up->InverseTransformPoint(world) : world;
  q = Rotate(q - localPosition_.xy(), -localRotation_);
  q.x = localScale_.x != 0 ? q.x / localScale_.x : 0;
  q.y = localScale_.y != 0 ? q.y / localScale_.y : 0;
  return q;
}

// Applies rotation only: position and scale are left out, so the vector keeps its length.
Vec2 Transform::TransformDirection(Vec2 local) const { return Rotate(local, rotation()); }

Vec3 Transform::position() const {
  Transform* up = parent();
  if (!up) return localPosition_;
  Vec2 p = up->TransformPoint(localPosition_.xy());
  // Only x and y go through the parent's rotation and scale; z is a plain sum of the local depths
  // up the chain.
  return {p.x, p.y, up->WorldZ() + localPosition_.z};
}

// position().z, summed in the same order, without the x and y of every
// ancestor (which position() would work out again at each level).
float Transform::WorldZ() const {
  Transform* up = parent();
  return up ? up->WorldZ() + localPosition_.z : localPosition_.z;
}

void Transform::position(Vec3 p) {
  Transform* up = parent();
  if (!up) {
    localPosition(p);
    return;
  }
  Vec2 l = up->InverseTransformPoint(p.xy());
  localPosition({l.x, l.y, p.z - up->WorldZ()});
}

// The angles are added without wrapping: a parent at 350 and a local 20 give 370.
float Transform::rotation() const {
  Transform* up = parent();
  return up ? up->rotation() + localRotation_ : localRotation_;
}

void Transform::rotation(float degrees) {
  Transform* up = parent();
  localRotation(up ? degrees - up->rotation() : degrees);
}

// Multiplies the scales axis by axis and ignores rotation, so under a rotated object with an
// uneven scaled parent it is only an approximation of the real shape.
Vec3 Transform::lossyScale() const {
  Transform* up = parent();
  if (!up) return localScale_;
  Vec3 s = up->lossyScale();
  return {s.x * localScale_.x, s.y * localScale_.y, s.z * localScale_.z};
}

// ---------------------------------------------------------------- Component

Transform& Component::transform() const { return gameObject_->transform(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // On an inactive object only the wish is stored; PropagateActive acts on it when the object
  // becomes active.
  if (!gameObject_ || !gameObject_->activeInHierarchy() || destroyPending_) return;
  if (on)
    Scene::Current().AwakeAndEnable(this);
  else
    Scene::Current().SetLiveEnabled(this, false);
}

// ---------------------------------------------------------------- ChildList

void ChildList::push_back(Entry e) { items_.push_back(std::move(e)); }

// index counts from the first entry in use; head_ is the number of empty slots before it.
void ChildList::insert(size_t index, Entry e) {
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(head_ + index), std::move(e));
}

// The index must be below size(). The shorter side is moved: of 10 entries, taking index 1 shifts
// one entry back and grows head_, while taking index 8 shifts one entry forward.
ChildList::Entry ChildList::take(size_t index) {
  Entry* at = items_.data() + head_ + index;
  Entry out = std::move(*at);
  if (index < size() / 2) {
    // The entries before it move one step back; a slot at the front empties.
    std::move_backward(items_.data() + head_, at, at + 1);
    ++head_;
  } else {
    std::move(at + 1, items_.data() + items_.size(), at);
    items_.pop_back();
  }
  // Empty slots are dropped once they outnumber the entries: each entry is
  // moved for that at most once per as many takes.
  if (head_ == items_.size()) {
    items_.clear();
    head_ = 0;
  } else if (head_ > size()) {
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  return out;
}

// Searches from both ends at once, so entries near either end are found quickly. Answers size()
// when the object is absent.
size_t ChildList::Find(const GameObject* o) const {
  for (size_t lo = 0, hi = size(); lo < hi; ++lo) {
    if ((*this)[lo].get() == o) return lo;
    if ((*this)[--hi].get() == o) return hi;
  }
  return size();
}

// ---------------------------------------------------------------- tree changes

namespace {
const GameObject* TopOf(const GameObject* o) {
  while (o->parent()) o = o->parent();
  return o;
}
}  // namespace

void StructureChanged(const GameObject* object) {
  ++detail::structureVersion;
  // Only the top object is stamped, which covers its whole tree with one write. TreeChangedAt
  // climbs to the same top to read it. A null object raises just the global version.
  if (object) const_cast<GameObject*>(TopOf(object))->treeChangedAt_ = detail::structureVersion;
}

uint64_t TreeChangedAt(const GameObject* object) {
  return std::max(TopOf(object)->treeChangedAt_, detail::everyTreeChangedAt);
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(const std::string& name) : name_(name), transform_(this) {}
GameObject::~GameObject() = default;

// The returned pointer does not own the object; the parent's child list or the scene's roots do.
GameObject* GameObject::Create(const std::string& name, GameObject* parent) {
  std::unique_ptr<GameObject> obj(new GameObject(name));
  GameObject* raw = obj.get();
  raw->parent_ = parent;
  TreeChanged();
  if (parent)
    parent->children_.push_back(std::move(obj));
  else
    Scene::Current().roots_.push_back(std::move(obj));
  return raw;
}

GameObject* GameObject::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[index].get();
}

// The list is chosen by parent_, so parent_ must match the list that really holds the object.
// SetParent therefore takes the object out before changing it.
ChildList& GameObject::SiblingList() const {
  return parent_ ? parent_->children_ : Scene::Current().roots_;
}

int GameObject::GetSiblingIndex() const {
  const ChildList& list = SiblingList();
  const size_t at = list.Find(this);
  return at < list.size() ? static_cast<int>(at) : -1;
}

// The index is the final place, counted after removal: moving A to 2 in A B C D gives B C A D.
// Values out of range are clamped.
void GameObject::SetSiblingIndex(int index) {
  auto& list = SiblingList();
  int from = GetSiblingIndex();
  if (from < 0) return;
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  auto self = list.take(static_cast<size_t>(from));
  list.insert(static_cast<size_t>(index), std::move(self));
  TreeChanged();
}

void GameObject::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(SiblingList().size()) - 1); }

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // Refuses a parent that is this object or lies below it: the parent chain would become a loop,
  // and every walk up to the root would never end.
  for (GameObject* p = newParent; p; p = p->parent_) {
    if (p == this) {
      Log::Error("SetParent refused: '" + newParent->name() + "' is below '" + name_ + "'");
      return;
    }
  }
  // World values are read before the move, because they are computed through the old ancestors.
  Vec3 worldPos = transform_.position();
  float worldRot = transform_.rotation();
  Vec3 worldScale = transform_.lossyScale();
  bool wasActive = activeInHierarchy();

  StructureChanged(this);  // the tree it leaves
  ChildList& from = SiblingList();
  std::unique_ptr<GameObject> self = from.take(from.Find(this));
  parent_ = newParent;
  SiblingList().push_back(std::move(self));
  StructureChanged(this);  // and the one it joins

  if (worldPositionStays) {
    transform_.position(worldPos);
    transform_.rotation(worldRot);
    // Divides out the new parent's scale: a world scale of 6 under a parent of 2 becomes a local
    // 3. Where the parent's scale is 0, the world value is used as the local one.
    Vec3 ps = newParent ? newParent->transform().lossyScale() : Vec3::One();
    transform_.localScale({ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                           ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                           ps.z != 0 ? worldScale.z / ps.z : worldScale.z});
  }
  bool nowActive = activeInHierarchy();
  // Callbacks run only if the effective state changed, such as when an active object moves below
  // an inactive one.
  if (wasActive != nowActive) PropagateActive(nowActive);
}

// The path starts at the children, not at this object. Siblings may share a name: for "Arm/Hand",
// if the first Arm has no Hand, the next Arm is tried. Inactive objects are found as well.
GameObject* GameObject::Find(const std::string& path) const {
  size_t slash = path.find('/');
  std::string head = path.substr(0, slash);
  for (auto& ch : children_) {
    if (ch->destroyPending_ || ch->name_ != head) continue;
    if (slash == std::string::npos) return ch.get();
    if (GameObject* found = ch->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  bool wasActive = activeInHierarchy();
  activeSelf_ = on;
  TreeChanged();
  bool nowActive = activeInHierarchy();
  // Below an inactive parent the flag changes without any callback, since the effective state
  // stays inactive.
  if (wasActive != nowActive) PropagateActive(nowActive);
}

void GameObject::PropagateActive(bool nowActive) {
  Scene& scene = Scene::Current();
  // Index loops: callbacks may add components or children as we go.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyPending_) continue;
    if (nowActive) {
      scene.AwakeAndEnable(c);
    } else {
      scene.SetLiveEnabled(c, false);
    }
    // The callback's own change has already run its propagation, so going on here would apply an
    // outdated state.
    if (activeInHierarchy() != nowActive) return;  // a callback flipped us back
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    GameObject* ch = children_[i].get();
    // A child switched off by its own flag was inactive before and stays so; its whole subtree is
    // skipped.
    if (ch->activeSelf_ && !ch->destroyPending_) ch->PropagateActive(nowActive);
  }
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // Set before Register and Awake because callbacks reach the object through it. A component's
  // constructor runs earlier still and has no game object yet.
  raw->gameObject_ = this;
  components_.push_back(std::move(c));
  StructureChanged(this);
  Scene::Current().Register(raw);
  if (activeInHierarchy() && !destroyPending_) Scene::Current().AwakeAndEnable(raw);
}

// ---------------------------------------------------------------- destruction

void Destroy(GameObject* object) {
  if (!object || object->destroyPending_) return;
  Scene& scene = Scene::Current();
  if (!scene.isPlaying()) return DestroyImmediate(object);
  // The whole subtree is marked at once, so finds and update passes skip it from now on. The
  // memory and the OnDisable and OnDestroy calls wait for ProcessDestroyed.
  std::function<void(GameObject*)> mark = [&](GameObject* o) {
    o->destroyPending_ = true;
    for (auto& c : o->components_) c->destroyPending_ = true;
    for (auto& ch : o->children_) mark(ch.get());
  };
  mark(object);
  StructureChanged(object);
  scene.pendingObjects_.push_back(object);
}

void Destroy(Component* component) {
  if (!component || component->destroyPending_) return;
  Scene& scene = Scene::Current();
  if (!scene.isPlaying()) return DestroyImmediate(component);
  component->destroyPending_ = true;
  StructureChanged(component->gameObject());
  scene.pendingComponents_.push_back(component);
}

void DestroyImmediate(GameObject* object) {
  if (!object || !object->lifeToken()) return;
  Scene::Current().DestroyObjectNow(object);
}

void DestroyImmediate(Component* component) {
  if (!component || !component->lifeToken()) return;
  Scene::Current().DestroyComponentNow(component);
}

// ---------------------------------------------------------------- Scene

Scene& Scene::Current() {
  static Scene* scene = new Scene();  // lives for the process; Clear() empties it
  return *scene;
}

// With a slash, the first part must name a root and the rest is searched below it. Without one,
// the whole scene is searched depth first in sibling order, and subtrees awaiting destruction are
// skipped.
GameObject* Scene::Find(const std::string& nameOrPath) const {
  size_t slash = nameOrPath.find('/');
  if (slash != std::string::npos) {
    std::string head = nameOrPath.substr(0, slash);
    for (auto& r : roots_)
      if (!r->destroyPending_ && r->name() == head)
        if (GameObject* g = r->Find(nameOrPath.substr(slash + 1))) return g;
    return nullptr;
  }
  std::function<GameObject*(GameObject*)> search = [&](GameObject* o) -> GameObject* {
    if (o->destroyPending_) return nullptr;
    if (o->name() == nameOrPath) return o;
    for (auto& ch : o->children())
      if (GameObject* g = search(ch.get())) return g;
    return nullptr;
  };
  for (auto& r : roots_)
    if (GameObject* g = search(r.get())) return g;
  return nullptr;
}

// Bit p of passes_ selects pass p: a value of 5 enters registries 0 and 2. The slot is remembered
// in the component, so later updates need no search.
void Scene::Register(Component* c) {
  for (int p = 0; p < 3; ++p) {
    if (!(c->passes_ & (1u << p))) continue;
    c->registryIndex_[p] = static_cast<int>(registry_[p].size());
    registry_[p].push_back(c);
    registryLive_[p].push_back(c->started_ && c->liveEnabled_);
  }
}

// registryLive_ is a copy of these two flags, so this must be called after either changes;
// otherwise the passes would skip the component or look at it needlessly.
void Scene::SyncLive(Component* c) {
  const bool live = c->started_ && c->liveEnabled_;
  for (int p = 0; p < 3; ++p)
    if (c->registryIndex_[p] >= 0) registryLive_[p][c->registryIndex_[p]] = live;
}

void Scene::Unregister(Component* c) {
  for (int p = 0; p < 3; ++p) {
    if (c->registryIndex_[p] < 0) continue;
    // The slot is emptied, not erased, so the indexes of other components and of a pass now
    // running stay right.
    registry_[p][c->registryIndex_[p]] = nullptr;
    registryLive_[p][c->registryIndex_[p]] = false;
    c->registryIndex_[p] = -1;
    ++registryHoles_[p];
  }
}

void Scene::AwakeAndEnable(Component* c) {
  Ref<Component> alive(c);
  if (!c->awoken_) {
    // Set before the call so that a nested activation cannot run Awake twice. Awake also runs for
    // a component that is disabled.
    c->awoken_ = true;
    c->Awake();
    if (!alive || c->destroyPending_) return;
  }
  // Tested after Awake, which may have disabled the component or deactivated its object.
  if (c->enabled_ && c->gameObject_->activeInHierarchy()) SetLiveEnabled(c, true);
}

void Scene::SetLiveEnabled(Component* c, bool on) {
  if (c->liveEnabled_ == on) return;
  // liveEnabled_ records what the component has been told, enabled_ what was asked for. Changing
  // it before the callback makes a nested request for the same state return at once.
  c->liveEnabled_ = on;
  SyncLive(c);
  if (on) {
    c->OnEnable();
    if (!c->started_) pendingStarts_.push_back(c);
  } else {
    c->OnDisable();
  }
}

void Scene::RunPendingStarts() {
  // Starts may create components whose Start must also run before updates.
  for (size_t i = 0; i < pendingStarts_.size(); ++i) {
    Component* c = pendingStarts_[i].get();
    // A component switched off before its Start leaves the queue here and is queued again when
    // next enabled. One toggled several times may be queued twice; started_ lets only the first
    // entry through.
    if (!c || c->started_ || !c->liveEnabled_ || c->destroyPending_) continue;
    c->started_ = true;
    SyncLive(c);
    c->Start();
  }
  pendingStarts_.clear();
}

template <class F>
void Scene::ForEachLive(UpdatePass pass, F&& f) {
  std::vector<Component*>& registry = registry_[static_cast<int>(pass)];
  const std::vector<uint8_t>& live = registryLive_[static_cast<int>(pass)];
  size_t n = registry.size();  // components added during the pass wait a frame
  for (size_t i = 0; i < n; ++i) {
    // Most entries are asleep (pooled, hidden, disabled): their flag here
    // is read, not the component.
    if (!live[i]) continue;
    Component* c = registry[i];
    // Destroy marks a component without touching its live flag, so the component itself still has
    // to be checked.
    if (c && c->started_ && c->liveEnabled_ && !c->destroyPending_) f(c);
  }
}

void Scene::RunFixedUpdate() {
  ForEachLive(UpdatePass::Fixed, [](Component* c) { c->FixedUpdate(); });
}
void Scene::RunUpdate() {
  ForEachLive(UpdatePass::Update, [](Component* c) { c->Update(); });
}
void Scene::RunLateUpdate() {
  ForEachLive(UpdatePass::Late, [](Component* c) { c->LateUpdate(); });
}

// Runs as a separate walk so that every OnDisable in the subtree comes before the first OnDestroy.
void Scene::DisableTree(GameObject* o) {
  for (size_t i = 0; i < o->components_.size(); ++i) SetLiveEnabled(o->components_[i].get(), false);
  for (size_t i = 0; i < o->children_.size(); ++i) DisableTree(o->children_[i].get());
}

void Scene::DestroyCallbacks(GameObject* o) {
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    // A component that never awoke gets no OnDestroy.
    if (c->awoken_) {
      c->awoken_ = false;  // OnDestroy exactly once
      c->OnDestroy();
    }
  }
  for (size_t i = 0; i < o->children_.size(); ++i) DestroyCallbacks(o->children_[i].get());
}

// Comes after the callbacks, so Refs into the subtree still work while those run, and before the
// memory is freed, so that no registry keeps a dangling pointer.
void Scene::KillTokens(GameObject* o) {
  o->destroyPending_ = true;
  o->KillToken();
  for (auto& c : o->components_) {
    c->destroyPending_ = true;
    c->KillToken();
    Unregister(c.get());
  }
  for (auto& ch : o->children_) KillTokens(ch.get());
}

void Scene::DestroyObjectNow(GameObject* o) {
  Ref<GameObject> alive(o);
  o->destroyPending_ = true;
  StructureChanged(o);
  DisableTree(o);
  // A callback may have destroyed this same object in a nested call; then there is nothing left to
  // do.
  if (!alive) return;
  DestroyCallbacks(o);
  if (!alive) return;
  KillTokens(o);
  // The tree it leaves, unless it was a tree of its own (gone with it).
  const GameObject* left = o->parent() ? TopOf(o) : nullptr;
  ChildList& list = o->SiblingList();
  if (const size_t at = list.Find(o); at < list.size()) {
    std::unique_ptr<GameObject> doomed = list.take(at);  // frees the subtree here
  }
  StructureChanged(left);  // again: the destruction callbacks may have cached what is freed now
}

void Scene::DestroyComponentNow(Component* c) {
  Ref<Component> alive(c);
  GameObject* const owner = c->gameObject_;  // outlives the component freed below
  c->destroyPending_ = true;
  StructureChanged(owner);
  SetLiveEnabled(c, false);
  if (!alive) return;
  if (c->awoken_) {
    c->awoken_ = false;
    c->OnDestroy();
  }
  if (!alive) return;
  c->KillToken();
  Unregister(c);
  auto& comps = c->gameObject_->components_;
  for (size_t i = 0; i < comps.size(); ++i) {
    if (comps[i].get() == c) {
      // Moved out before the erase, so the component's destructor runs when the list is already
      // consistent.
      std::unique_ptr<Component> doomed = std::move(comps[i]);
      comps.erase(comps.begin() + static_cast<long>(i));
      break;
    }
  }
  StructureChanged(owner);
}

void Scene::ProcessDestroyed() {
  // OnDestroy handlers may destroy more; keep going until nothing is pending.
  while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
    // The queues are taken over first, so destructions asked for by callbacks land in fresh ones
    // and form the next round. Entries freed along with a parent read as null below.
    auto objects = std::move(pendingObjects_);
    auto comps = std::move(pendingComponents_);
    pendingObjects_.clear();
    pendingComponents_.clear();
    for (auto& c : comps)
      if (Component* p = c.get()) DestroyComponentNow(p);
    for (auto& o : objects)
      if (GameObject* p = o.get()) DestroyObjectNow(p);
  }
  // Holes are skipped by the passes, so closing them is only housekeeping:
  // done once they are a good part of a registry, it moves (and writes) the
  // entries after the first hole once for many destructions, not every
  // frame one dies. A forked copy of the game (the bot's trials) then keeps
  // sharing the pages of the components it does not touch.
  for (int p = 0; p < 3; ++p) {
    std::vector<Component*>& registry = registry_[p];
    // Closes the holes once they fill a quarter of the slots: of 100 slots, 24 holes are left
    // alone and 25 are closed.
    if (registryHoles_[p] == 0 || registryHoles_[p] * 4 < registry.size()) continue;
    size_t w = 0;
    // Keeps the order, so components still update in registration order: A, hole, B, C becomes A,
    // B, C, and the stored indexes of B and C drop by one.
    for (size_t r = 0; r < registry.size(); ++r) {
      if (!registry[r]) continue;
      if (w != r) {
        registry[w] = registry[r];
        registryLive_[p][w] = registryLive_[p][r];
        registry[w]->registryIndex_[p] = static_cast<int>(w);
      }
      ++w;
    }
    registry.resize(w);
    registryLive_[p].resize(w);
    registryHoles_[p] = 0;
  }
}

void Scene::LoadScene() {
  // Gathered first because destroying a root edits roots_. Refs are used since one object's
  // callbacks may destroy another.
  std::vector<Ref<GameObject>> doomed;
  for (auto& r : roots_)
    if (!r->persistent()) doomed.push_back(r.get());
  for (auto& d : doomed)
    if (GameObject* o = d.get()) DestroyObjectNow(o);
  ProcessDestroyed();
  // A copy: a listener may add or remove listeners.
  auto listeners = LoadedListeners();
  for (auto& [id, fn] : listeners)
    if (fn) fn();
}

std::vector<std::pair<int, std::function<void()>>>& Scene::LoadedListeners() {
  static std::vector<std::pair<int, std::function<void()>>> listeners;
  return listeners;
}

int Scene::AddLoadedListener(std::function<void()> fn) {
  static int next = 1;
  LoadedListeners().emplace_back(next, std::move(fn));
  return next++;
}

void Scene::RemoveLoadedListener(int id) {
  auto& l = LoadedListeners();
  l.erase(std::remove_if(l.begin(), l.end(), [id](auto& e) { return e.first == id; }), l.end());
}

// Persistent objects go too, but loaded listeners stay. The registries are emptied last because
// Unregister still writes to them while objects are being destroyed.
void Scene::Clear() {
  while (!roots_.empty()) DestroyObjectNow(roots_.back().get());
  pendingObjects_.clear();
  pendingComponents_.clear();
  pendingStarts_.clear();
  for (auto& registry : registry_) registry.clear();
  for (auto& live : registryLive_) live.clear();
  for (auto& holes : registryHoles_) holes = 0;
}

// Counts inactive objects and those still waiting to be destroyed.
size_t Scene::objectCount() const {
  std::function<size_t(const GameObject*)> count = [&](const GameObject* o) {
    size_t n = 1;
    for (auto& ch : o->children()) n += count(ch.get());
    return n;
  };
  size_t n = 0;
  for (auto& r : roots_) n += count(r.get());
  return n;
}

}  // namespace engine
