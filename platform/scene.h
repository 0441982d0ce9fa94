#pragma once
// Scene objects: named objects in a parent/child tree, each with a transform
// and components that receive lifecycle callbacks from the frame loop.
//
// Ownership: the scene owns root objects, an object owns its children and its
// components. Destruction is deferred to the end of the frame (as engines do),
// so code running this frame may still touch an object it was handed. Code
// that can outlive an object holds a Ref<T>, which reads empty once the object
// is really destroyed.
#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/math.h"

namespace engine {

class GameObject;
class Component;
class Scene;
void Destroy(GameObject* object);
void Destroy(Component* component);

// An object's children, or the scene's roots, in their order; read like a
// vector. Taking one out moves the entries on its shorter side only, and
// Find() searches from both ends at once, so emptying a long list from the
// front or from the back (a teardown, a list put away) stays linear.
class ChildList {
 public:
  using Entry = std::unique_ptr<GameObject>;

  size_t size() const { return items_.size() - head_; }
  bool empty() const { return size() == 0; }
  const Entry* begin() const { return items_.data() + head_; }
  const Entry* end() const { return items_.data() + items_.size(); }
  const Entry& operator[](size_t i) const { return items_[head_ + i]; }
  const Entry& back() const { return items_.back(); }

  void push_back(Entry e);
  void insert(size_t index, Entry e);
  Entry take(size_t index);
  // The index of `o`, or size() when it is not in the list.
  size_t Find(const GameObject* o) const;

 private:
  std::vector<Entry> items_;
  size_t head_ = 0;  // items_[0, head_): slots emptied by takes at the front
};

// Counts changes of the tree's shape: a parent changed, a component added or
// destroyed (and, from the UI layer, a rect's anchors, pivot or size).
// Whatever is derived from the shape alone (a rect, the parent rect, a
// canvas's layout) may be kept while the count stands still.
namespace detail {
inline uint64_t structureVersion = 1;
}
inline uint64_t StructureVersion() { return detail::structureVersion; }
namespace detail {
// The version at which a change tied to no one object was last counted:
// every tree counts as changed then.
inline uint64_t everyTreeChangedAt = 1;
}  // namespace detail
inline void StructureChanged() {
  ++detail::structureVersion;
  detail::everyTreeChangedAt = detail::structureVersion;
}
// The same, for a change within the tree of `object` (its topmost ancestor
// and everything below): what is derived from another tree stays valid.
// Null counts the change without tying it to a tree (one that went away).
void StructureChanged(const GameObject* object);
// StructureVersion() at the last change counted in the tree of `object`.
uint64_t TreeChangedAt(const GameObject* object);

// Counts changes of what a walk down the tree meets: the shape as above, and
// besides an object made, switched on or off, or moved among its siblings.
// A list of the active objects in tree order may be kept while it stands
// still (enabled flags and transforms are not counted: read them afresh).
namespace detail {
inline uint64_t treeChanges = 0;
}
inline uint64_t TreeVersion() { return detail::structureVersion + detail::treeChanges; }
inline void TreeChanged() { ++detail::treeChanges; }

namespace detail {
inline uint64_t transformStamp = 0;
inline uint64_t NextTransformStamp() { return ++transformStamp; }
// Bit for bit, so a write of the same value (even -0 over 0) is no change
// only when it really is none.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace detail

// Instance ids are handed out in creation order, and ties (physics, update
// order) are broken by them. A part made only when first needed can still
// take the ids it would have had, had it been made with its owner: reserve
// them then, and make the part inside an InstanceIdRange over them.
int ReserveInstanceIds(int count);  // the first of `count` ids no one else gets
class InstanceIdRange {
 public:
  // Objects made while this lives take first, first + 1, ... (at most
  // `count`: one more is a fault and stops the program).
  InstanceIdRange(int first, int count);
  ~InstanceIdRange();
  InstanceIdRange(const InstanceIdRange&) = delete;
  InstanceIdRange& operator=(const InstanceIdRange&) = delete;
  int used() const { return next_ - first_; }

 private:
  friend int TakeInstanceId();
  int first_, next_, end_;
  InstanceIdRange* outer_;
};

// Base of everything the scene can destroy; carries the token weak handles watch.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  int GetInstanceID() const { return id_; }
  // False once the object has really been destroyed (never observable through
  // a raw pointer, only through Ref) or while its destruction is pending.
  bool destroyPending() const { return destroyPending_; }
  const std::shared_ptr<char>& lifeToken() const { return life_; }

 protected:
  friend class Scene;
  friend class GameObject;
  friend void Destroy(GameObject*);
  friend void Destroy(Component*);
  void KillToken() { life_.reset(); }
  bool destroyPending_ = false;

 private:
  int id_;
  std::shared_ptr<char> life_;
};

// Weak handle: reads as empty once its object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT
  Ref(T* p) : ptr_(p) {   // NOLINT: handles are made freely from pointers
    if (p) life_ = static_cast<const Object*>(p)->lifeToken();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : ptr_(other.ptr_), life_(other.life_) {}  // NOLINT

  T* get() const { return life_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    ptr_ = nullptr;
    life_.reset();
  }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  template <class U>
  friend class Ref;
  T* ptr_ = nullptr;
  std::weak_ptr<char> life_;
};

// 2D transform: position (z kept for ordering), rotation about z in degrees,
// scale. World values compose through the parent chain.
class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  Vec3 localPosition() const { return localPosition_; }
  void localPosition(Vec3 p) { Set(localPosition_, p); }
  float localRotation() const { return localRotation_; }  // degrees about z
  void localRotation(float degrees) { Set(localRotation_, degrees); }
  Vec3 localScale() const { return localScale_; }
  void localScale(Vec3 s) { Set(localScale_, s); }

  // Changes with every change of this transform's local values, and is
  // never reused by another transform: a cache of anything derived from a
  // chain of transforms (a collider's world shape) is valid while every
  // link's stamp is the one it was derived at.
  uint64_t stamp() const { return stamp_; }

  Vec3 position() const;
  void position(Vec3 p);
  float rotation() const;  // world rotation in degrees
  void rotation(float degrees);
  Vec3 lossyScale() const;

  Vec2 TransformPoint(Vec2 local) const;
  Vec2 InverseTransformPoint(Vec2 world) const;
  Vec2 TransformDirection(Vec2 local) const;  // rotation only
  // Direction of the object's local +y / +x axes in world space.
  Vec2 up() const { return TransformDirection({0, 1}); }
  Vec2 right() const { return TransformDirection({1, 0}); }

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const;

 private:
  float WorldZ() const;
  template <class T>
  void Set(T& field, const T& value) {
    if (detail::SameBits(field, value)) return;
    field = value;
    stamp_ = detail::NextTransformStamp();
  }

  GameObject* owner_;
  Vec3 localPosition_{};
  float localRotation_ = 0;
  Vec3 localScale_{1, 1, 1};
  uint64_t stamp_ = detail::NextTransformStamp();
};

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform& transform() const;

  bool enabled() const { return enabled_; }
  void enabled(bool on);
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;

  // Lifecycle, called by the scene and the frame loop.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool liveEnabled_ = false;  // OnEnable delivered and OnDisable not yet
  // Which of FixedUpdate/Update/LateUpdate this type overrides (bits by
  // UpdatePass); the frame's passes visit only those. All, unless
  // AddComponent knew better.
  uint8_t passes_ = 0b111;
  int registryIndex_[3] = {-1, -1, -1};
};

namespace detail {
// dynamic_cast<T*>(c), remembered per concrete type of component: whether a
// type is a T, and where the T sits in it, never change, while the cast
// walks the type's bases on every call (and components are looked up all
// the time: layout, input, the game's own code). A small table per T and
// thread, keyed by the component's dynamic type; a type missing from it is
// cast for real and remembered.
template <class T>
T* ComponentCast(Component* c) {
  if constexpr (std::is_same_v<T, Component>) {
    return c;
  } else {
    struct Entry {
      const std::type_info* type = nullptr;
      std::ptrdiff_t offset = 0;  // of the T within the component
      bool isT = false;
    };
    static thread_local Entry table[16];
    const std::type_info* type = &typeid(*c);
    const auto key = reinterpret_cast<std::uintptr_t>(type);
    Entry& e = table[((key >> 4) ^ (key >> 9)) & 15];
    char* base = reinterpret_cast<char*>(c);
    if (e.type == type) return e.isT ? reinterpret_cast<T*>(base + e.offset) : nullptr;
    T* t = dynamic_cast<T*>(c);
    e = {type, t ? reinterpret_cast<char*>(t) - base : 0, t != nullptr};
    return t;
  }
}
}  // namespace detail

// The per-frame callbacks, in the order they run in a frame.
enum class UpdatePass : uint8_t { Fixed = 0, Update = 1, Late = 2 };

// The frame passes T takes part in: a callback T cannot be seen to leave as
// the base's no-op (an override, even an inaccessible one) counts as used.
template <class T>
constexpr uint8_t UpdatePassesOf() {
  constexpr bool noFixed = requires { requires std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>; };
  constexpr bool noUpdate = requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; };
  constexpr bool noLate = requires { requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>; };
  return static_cast<uint8_t>((noFixed ? 0 : 1) | (noUpdate ? 0 : 2) | (noLate ? 0 : 4));
}

class GameObject : public Object {
 public:
  // Creates an object owned by `parent` (or by the scene when null).
  static GameObject* Create(const std::string& name = "GameObject", GameObject* parent = nullptr);
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void name(const std::string& n) { name_ = n; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  GameObject* parent() const { return parent_; }
  const ChildList& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  GameObject* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  // Re-parents; with worldPositionStays the world position and rotation are kept.
  void SetParent(GameObject* newParent, bool worldPositionStays = true);
  // Child by name, or by a "a/b/c" path below this object.
  GameObject* Find(const std::string& path) const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool on);

  // Survives Scene::LoadScene (the engines' "don't destroy on load").
  bool persistent() const { return persistent_; }
  void persistent(bool on) { persistent_ = on; }

  int layer = 0;
  std::string tag = "Untagged";

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    static_cast<Component*>(raw)->passes_ = UpdatePassesOf<T>();
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyPending_)
        if (auto* t = detail::ComponentCast<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyPending_)
        if (auto* t = detail::ComponentCast<T>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto* t : GetComponents<T>()) out.push_back(t);
    for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class Component;
  friend void Destroy(GameObject*);
  explicit GameObject(const std::string& name);
  void Attach(std::unique_ptr<Component> c);
  void PropagateActive(bool nowActive);
  ChildList& SiblingList() const;

  std::string name_;
  Transform transform_;
  GameObject* parent_ = nullptr;
  ChildList children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool persistent_ = false;
  // On a topmost object: StructureVersion() at the last change in its tree.
  uint64_t treeChangedAt_ = 0;
  friend void StructureChanged(const GameObject* object);
  friend uint64_t TreeChangedAt(const GameObject* object);
};

// Destroy at the end of the frame (immediately when the loop is not playing).
void Destroy(GameObject* object);
void Destroy(Component* component);
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);

// The loaded scene: root objects and the registry the frame loop walks.
class Scene {
 public:
  static Scene& Current();

  const ChildList& roots() const { return roots_; }
  // First object with that name anywhere (active or not), or a root path "a/b".
  GameObject* Find(const std::string& nameOrPath) const;

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (auto& r : roots_)
      if (!r->destroyPending_)
        if (auto* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& r : roots_)
      if (!r->destroyPending_) r->GetComponentsInChildren<T>(out, includeInactive);
    return out;
  }

  // Destroys every object that is not persistent (a scene change), then
  // tells the scene-loaded listeners, in the order they were added.
  void LoadScene();
  static int AddLoadedListener(std::function<void()> fn);
  static void RemoveLoadedListener(int id);
  // Destroys everything at once; tests and shutdown use it.
  void Clear();

  // Whether destruction is deferred (the loop is running); true by default.
  bool isPlaying() const { return isPlaying_; }
  void isPlaying(bool on) { isPlaying_ = on; }

  // Frame loop entry points.
  void RunPendingStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void ProcessDestroyed();

  size_t objectCount() const;

 private:
  friend class GameObject;
  friend class Component;
  friend void Destroy(GameObject*);
  friend void Destroy(Component*);
  friend void DestroyImmediate(GameObject*);
  friend void DestroyImmediate(Component*);

  static std::vector<std::pair<int, std::function<void()>>>& LoadedListeners();
  void Register(Component* c);
  void AwakeAndEnable(Component* c);
  void SetLiveEnabled(Component* c, bool on);
  void DestroyObjectNow(GameObject* o);
  void DestroyComponentNow(Component* c);
  void DisableTree(GameObject* o);
  void DestroyCallbacks(GameObject* o);
  void KillTokens(GameObject* o);
  template <class F>
  void ForEachLive(UpdatePass pass, F&& f);
  void Unregister(Component* c);
  void SyncLive(Component* c);

  ChildList roots_;
  // Per pass, the components taking part, in the order they were added;
  // null holes compacted at end of frame.
  std::vector<Component*> registry_[3];
  // Beside each entry: whether it is started and enabled, kept by SyncLive.
  std::vector<uint8_t> registryLive_[3];
  std::vector<Ref<Component>> pendingStarts_;
  std::vector<Ref<GameObject>> pendingObjects_;
  std::vector<Ref<Component>> pendingComponents_;
  size_t registryHoles_[3] = {0, 0, 0};  // null entries per registry
  bool isPlaying_ = true;
};

template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

}  // namespace engine
