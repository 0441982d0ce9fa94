#pragma once
// Object templates by resource path ("UI/PauseWindow", "Prefabs/ball").
//
// Two kinds, asked for the same way:
// - data files: JSON describing an object tree (windows under assets/UI/,
//   pooled objects under assets/Prefabs/). Instantiating one builds the tree
//   with its rect transforms, components and their properties, then lets
//   each controller bind its fields by name, and only then activates the
//   tree, so Awake/OnEnable already see bound fields. docs/templates.md
//   describes the format.
// - builders registered in code: a function that fills a fresh root object.
//   A builder registered under a path wins over a file of the same path.
//
// Failure: a template that does not exist answers null and logs nothing (the
// window manager expects that); a file that exists but is malformed logs one
// error naming the file and the place, and leaves no object behind.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace engine {

class TemplateBuild;

// Typed access to one component entry's properties. Every key must be read by
// the component's reader; a key nobody reads is reported as unknown, so typos
// in templates do not go unnoticed.
class PropertyReader {
 public:
  PropertyReader(const nlohmann::json& props, TemplateBuild& build, std::string where);

  bool Has(const std::string& key) const;
  void Get(const std::string& key, float& out);
  void Get(const std::string& key, int& out);
  void Get(const std::string& key, bool& out);
  void Get(const std::string& key, std::string& out);
  void Get(const std::string& key, std::vector<std::string>& out);  // an array of strings
  // Any value as it stands (records the component maps itself); false when absent.
  bool GetJson(const std::string& key, nlohmann::json& out);
  void Get(const std::string& key, Vec2& out);
  void Get(const std::string& key, Vec3& out);
  void Get(const std::string& key, Color& out);  // "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1
  // An enum written by name; `names` lists the names in value order.
  template <class E>
  void GetEnum(const std::string& key, E& out, std::initializer_list<const char*> names) {
    int v = static_cast<int>(out);
    if (ReadEnum(key, v, names)) out = static_cast<E>(v);
  }
  // Passes the value to `set` only when the key is present and valid.
  template <class T>
  void With(const std::string& key, const std::function<void(T)>& set) {
    if (!Has(key)) return;
    T v{};
    Get(key, v);
    if (ok()) set(v);
  }
  // A reference to an object of the template by path ("" is the root); the
  // component of type T on it is assigned once the whole tree exists.
  template <class T>
  void GetRef(const std::string& key, Ref<T>& out) {
    Ref<T>* target = &out;
    GetRef<T>(key, [target](T* c) { *target = c; });
  }
  template <class T>
  void GetRef(const std::string& key, std::function<void(T*)> set);

  bool ok() const;
  void Fail(const std::string& key, const std::string& message);
  // Keys present but never read (checked by the builder).
  std::vector<std::string> UnreadKeys() const;

 private:
  bool ReadEnum(const std::string& key, int& v, std::initializer_list<const char*> names);
  const nlohmann::json* Take(const std::string& key);
  const nlohmann::json& props_;
  TemplateBuild& build_;
  std::string where_;
  std::vector<std::string> read_;
};

// Base for components that bind template fields by name: the template lists
// field name -> object path in the entry's "bind" table; BindFields() calls
// Bind for each field it has.
class TemplateController : public Component {
 public:
  // Called once the tree is built, before it is activated.
  virtual void BindFields() {}

  // Sets `out` to the component T (or the object itself for GameObject) at
  // the path bound to `field`. An unbound field leaves `out` null and answers
  // false; a bound path that is missing or lacks T logs an error.
  template <class T>
  bool Bind(const std::string& field, T*& out);
  template <class T>
  bool Bind(const std::string& field, Ref<T>& out) {
    T* p = nullptr;
    bool found = Bind(field, p);
    out = p;
    return found;
  }
  // A list field: the binding is an array of paths.
  template <class T>
  bool Bind(const std::string& field, std::vector<T*>& out);

  GameObject* templateRoot() const { return root_.get(); }
  const std::map<std::string, std::vector<std::string>>& bindings() const { return bindings_; }
  bool HasBinding(const std::string& field) const { return bindings_.count(field) != 0; }
  // The object bound to `field` (the first one for a list).
  GameObject* BoundObject(const std::string& field, size_t index = 0) const;

 private:
  friend class Template;
  template <class T>
  T* Resolve(GameObject* o, const std::string& field, const std::string& path) const;
  void ReportMissing(const std::string& field, const std::string& path, const char* what) const;
  std::map<std::string, std::vector<std::string>> bindings_;
  Ref<GameObject> root_;
  std::string templatePath_;
};

// A parsed template; the cached copy may be changed before instantiating (the
// mask template's colour is set that way).
class Template {
 public:
  Template(std::string path, nlohmann::json root) : path_(std::move(path)), root_(std::move(root)) {}
  const std::string& path() const { return path_; }
  nlohmann::json& root() { return root_; }
  const nlohmann::json& root() const { return root_; }
  GameObject* Instantiate(GameObject* parent = nullptr) const;
  // Sets a property of the first component of `type` on the object at `objectPath`.
  bool SetProperty(const std::string& objectPath, const std::string& type, const std::string& key,
                   nlohmann::json value);

 private:
  std::string path_;
  nlohmann::json root_;
};

class Templates {
 public:
  // ---- templates built in code
  // Fills `root` (already named after the template) with the template's content.
  using Builder = std::function<void(GameObject& root)>;
  // Replaces any builder registered under the same path.
  static void Register(const std::string& path, Builder builder);
  // Forgets the builder and any cached file of that path.
  static void Unregister(const std::string& path);
  // A builder or a valid template file exists for the path.
  static bool Contains(const std::string& path);

  // A new copy under `parent` (a root when null); null when there is no such
  // template or its file is broken. A builder's root, and a file's root
  // without a "name", are named after the last path segment.
  static GameObject* Instantiate(const std::string& path, GameObject* parent = nullptr);

  // ---- component types for template files
  using Factory = std::function<Component*(GameObject*)>;
  using Apply = std::function<void(Component&, PropertyReader&)>;
  // Registers a component type by name with the reader for its properties.
  template <class T>
  static void RegisterComponent(const std::string& type, std::function<void(T&, PropertyReader&)> apply = {}) {
    RegisterComponentType(type, [](GameObject* go) -> Component* { return go->AddComponent<T>(); },
                          [apply](Component& c, PropertyReader& r) {
                            if (apply) apply(static_cast<T&>(c), r);
                          });
  }
  static void RegisterComponentType(const std::string& type, Factory make, Apply apply);
  static bool IsComponentRegistered(const std::string& type);

  // ---- template files
  // Loads (and caches) the template file at a resource path.
  static std::shared_ptr<Template> Load(const std::string& path);
  // Parses template text; null with an error logged when it is not a valid template document.
  static std::shared_ptr<Template> Parse(const std::string& path, const std::string& text);
  static void ClearCache();
};

// ---------------------------------------------------------------- internals

// One instantiation in progress: collects deferred references and the first error.
class TemplateBuild {
 public:
  explicit TemplateBuild(std::string path) : path_(std::move(path)) {}
  void Fail(const std::string& message);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  GameObject* root = nullptr;
  std::vector<std::function<void()>> deferred;
  GameObject* FindPath(const std::string& p) const;

 private:
  std::string path_, error_;
};

template <class T>
void PropertyReader::GetRef(const std::string& key, std::function<void(T*)> set) {
  const nlohmann::json* v = Take(key);
  if (!v) return;
  if (!v->is_string()) return Fail(key, "expected an object path");
  std::string path = v->get<std::string>();
  std::string where = where_;
  TemplateBuild* build = &build_;
  build_.deferred.push_back([=] {
    GameObject* o = build->FindPath(path);
    if (!o) return build->Fail(where + "." + key + ": no object at '" + path + "'");
    T* c;
    if constexpr (std::is_same_v<T, GameObject>)
      c = o;
    else
      c = o->GetComponent<T>();
    if (!c) return build->Fail(where + "." + key + ": '" + path + "' has no such component");
    set(c);
  });
}

template <class T>
T* TemplateController::Resolve(GameObject* o, const std::string& field, const std::string& path) const {
  if (!o) {
    ReportMissing(field, path, "no object at that path");
    return nullptr;
  }
  if constexpr (std::is_same_v<T, GameObject>) {
    return o;
  } else {
    T* c = o->GetComponent<T>();
    if (!c) ReportMissing(field, path, "the object lacks the component");
    return c;
  }
}

template <class T>
bool TemplateController::Bind(const std::string& field, T*& out) {
  out = nullptr;
  auto it = bindings_.find(field);
  if (it == bindings_.end() || it->second.empty()) return false;
  out = Resolve<T>(BoundObject(field), field, it->second.front());
  return out != nullptr;
}

template <class T>
bool TemplateController::Bind(const std::string& field, std::vector<T*>& out) {
  out.clear();
  auto it = bindings_.find(field);
  if (it == bindings_.end()) return false;
  for (size_t i = 0; i < it->second.size(); ++i)
    if (T* p = Resolve<T>(BoundObject(field, i), field, it->second[i])) out.push_back(p);
  return out.size() == it->second.size();
}

}  // namespace engine
