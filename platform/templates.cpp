/*
 * Builds trees of game objects from JSON documents, or from builder functions registered in code
 * under the same kind of path. A document is parsed once and cached; instantiating it walks the
 * nodes, makes their components through a registry of types and lets each type read its own
 * properties. One build object travels through the whole walk and holds the first error, and a
 * failed build is logged and destroyed whole. The order matters: objects and components first,
 * then the deferred steps, then the controllers' bindings, and activation last. The registry,
 * cache and builder maps are process-wide and take no lock.
 */
#include "platform/templates.h"

#include "platform/json_depth.h"

#include <algorithm>
#include <mutex>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace engine {

using nlohmann::json;

// ---------------------------------------------------------------- build

void TemplateBuild::Fail(const std::string& message) {
  // The first message is kept, because the walk may go on for a few steps after a failure and the
  // later messages would hide the cause.
  if (error_.empty()) error_ = message;
}

// Null until BuildNode has made the root. Both "" and "." mean the root itself; other paths are
// looked up from it.
GameObject* TemplateBuild::FindPath(const std::string& p) const {
  if (!root) return nullptr;
  if (p.empty() || p == ".") return root;
  return root->Find(p);
}

// ---------------------------------------------------------------- reader

PropertyReader::PropertyReader(const json& props, TemplateBuild& build, std::string where)
    : props_(props), build_(build), where_(std::move(where)) {}

bool PropertyReader::Has(const std::string& key) const { return props_.contains(key); }
bool PropertyReader::ok() const { return !build_.failed(); }
// The message carries the place in the document, for example "root(Panel).rect.size: expected [x,
// y]".
void PropertyReader::Fail(const std::string& key, const std::string& message) {
  build_.Fail(where_ + "." + key + ": " + message);
}

// The key counts as read as soon as it is found, even when its value then turns out to have the
// wrong type. That way a bad value is reported as such and not as an unknown property.
const json* PropertyReader::Take(const std::string& key) {
  auto it = props_.find(key);
  if (it == props_.end()) return nullptr;
  read_.push_back(key);
  return &*it;
}

// Called after the reading is done, to find misspelt or unsupported keys. "type" and "bind" are
// left out because BuildNode handles those two itself, without going through Take.
std::vector<std::string> PropertyReader::UnreadKeys() const {
  std::vector<std::string> out;
  for (auto it = props_.begin(); it != props_.end(); ++it)
    if (it.key() != "type" && it.key() != "bind" && std::find(read_.begin(), read_.end(), it.key()) == read_.end())
      out.push_back(it.key());
  return out;
}

// An absent key leaves out as it was, so the caller's current value is the default. A value of the
// wrong type fails the build and leaves out alone too. The other overloads keep the same rule.
void PropertyReader::Get(const std::string& key, float& out) {
  if (const json* v = Take(key)) {
    if (!v->is_number()) return Fail(key, "expected a number");
    out = v->get<float>();
  }
}
void PropertyReader::Get(const std::string& key, int& out) {
  if (const json* v = Take(key)) {
    // A number written with a fraction part is refused, even 2.0, since the parser stores it as
    // floating point.
    if (!v->is_number_integer()) return Fail(key, "expected an integer");
    out = v->get<int>();
  }
}
void PropertyReader::Get(const std::string& key, bool& out) {
  if (const json* v = Take(key)) {
    if (!v->is_boolean()) return Fail(key, "expected true or false");
    out = v->get<bool>();
  }
}
void PropertyReader::Get(const std::string& key, std::string& out) {
  if (const json* v = Take(key)) {
    if (!v->is_string()) return Fail(key, "expected a string");
    out = v->get<std::string>();
  }
}

bool PropertyReader::GetJson(const std::string& key, nlohmann::json& out) {
  const json* v = Take(key);
  if (!v) return false;
  out = *v;
  return true;
}

void PropertyReader::Get(const std::string& key, std::vector<std::string>& out) {
  if (const json* v = Take(key)) {
    if (!v->is_array()) return Fail(key, "expected an array of strings");
    // Gathered aside so that a bad item in the middle does not leave out half filled.
    std::vector<std::string> items;
    for (const json& item : *v) {
      if (!item.is_string()) return Fail(key, "expected an array of strings");
      items.push_back(item.get<std::string>());
    }
    out = std::move(items);
  }
}

namespace {
// The size is checked before the first write, so out needs room for maxN floats and no more. When
// a later element is not a number the earlier ones are already written, which is why the callers
// pass a local array and copy it after success. Elements past the array's size keep what the
// caller put there.
bool NumberArray(const json& v, size_t minN, size_t maxN, float* out) {
  if (!v.is_array() || v.size() < minN || v.size() > maxN) return false;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
  }
  return true;
}
}  // namespace

void PropertyReader::Get(const std::string& key, Vec2& out) {
  if (const json* v = Take(key)) {
    float f[2];
    if (!NumberArray(*v, 2, 2, f)) return Fail(key, "expected [x, y]");
    out = {f[0], f[1]};
  }
}
void PropertyReader::Get(const std::string& key, Vec3& out) {
  if (const json* v = Take(key)) {
    float f[3] = {0, 0, 0};
    if (!NumberArray(*v, 2, 3, f)) return Fail(key, "expected [x, y] or [x, y, z]");
    // Two numbers keep the current z: [1, 2] read over (0, 0, 5) gives (1, 2, 5).
    out = {f[0], f[1], v->size() == 3 ? f[2] : out.z};
  }
}
void PropertyReader::Get(const std::string& key, Color& out) {
  if (const json* v = Take(key)) {
    if (v->is_string()) {
      // Parsed into a local first, so a malformed string leaves out untouched.
      Color c;
      if (!Color::FromHex(v->get<std::string>().c_str(), c)) return Fail(key, "expected #RRGGBB or #RRGGBBAA");
      out = c;
      return;
    }
    // Alpha starts at 1, so [1, 0.5, 0] is an opaque colour and a fourth number replaces it.
    float f[4] = {0, 0, 0, 1};
    if (!NumberArray(*v, 3, 4, f)) return Fail(key, "expected a colour");
    out = {f[0], f[1], f[2], f[3]};
  }
}

// The result is the position of the matching name: "Clamped" in {"Unrestricted", "Elastic",
// "Clamped"} gives 2. The order of the names therefore has to follow the numbering of the enum
// they are read into. Matching is exact, including case, and a mismatch reports the whole list.
bool PropertyReader::ReadEnum(const std::string& key, int& v, std::initializer_list<const char*> names) {
  const json* j = Take(key);
  if (!j) return false;
  std::string all;
  if (j->is_string()) {
    int i = 0;
    for (const char* n : names) {
      if (j->get<std::string>() == n) {
        v = i;
        return true;
      }
      all += (all.empty() ? "" : ", ") + std::string(n);
      ++i;
    }
  } else {
    for (const char* n : names) all += (all.empty() ? "" : ", ") + std::string(n);
  }
  Fail(key, "expected one of " + all);
  return false;
}

// ---------------------------------------------------------------- controller

GameObject* TemplateController::BoundObject(const std::string& field, size_t index) const {
  // Null when the field is not bound, when index is past the end of its paths or when the root is
  // gone. A field bound to a single path has one entry, at index 0. The path is looked up again on
  // each call, so the answer follows changes in the tree.
  auto it = bindings_.find(field);
  GameObject* root = root_.get();
  if (it == bindings_.end() || index >= it->second.size() || !root) return nullptr;
  const std::string& p = it->second[index];
  return p.empty() || p == "." ? root : root->Find(p);
}

void TemplateController::ReportMissing(const std::string& field, const std::string& path, const char* what) const {
  Log::Error("template " + templatePath_ + ": binding '" + field + "' -> '" + path + "': " + what);
}

// ---------------------------------------------------------------- registry

namespace {
// How one component type is built: make adds the component to an object and apply reads its
// properties from the JSON. apply may be empty; BuildNode then skips it, and a property given for
// that type counts as unknown.
struct TypeEntry {
  Templates::Factory make;
  Templates::Apply apply;
};

std::map<std::string, TypeEntry>& Registry();

void ReadGraphic(Graphic& g, PropertyReader& r) {
  r.Get("color", g.color);
  r.Get("raycastTarget", g.raycastTarget);
  // Goes through With because enabled is set by a call and not by writing a field, so there is
  // nothing for Get to fill in.
  r.With<bool>("enabled", [&](bool on) { g.enabled(on); });
}

// The part shared by Button, Toggle and Slider; their own readers call it first and then read the
// keys they add.
void ReadSelectable(Selectable& s, PropertyReader& r) {
  r.With<bool>("interactable", [&](bool on) { s.interactable(on); });
  r.GetEnum("transition", s.transition, {"None", "ColorTint", "Scale", "ColorTintAndScale"});
  r.GetRef("targetGraphic", s.targetGraphic);
  r.Get("normalColor", s.normalColor);
  r.Get("pressedColor", s.pressedColor);
  r.Get("disabledColor", s.disabledColor);
  r.Get("pressedScale", s.pressedScale);
}

// Takes the map as a parameter because it runs while Registry's static is still being initialised;
// calling Registry() from here would enter that initialisation again.
void RegisterBuiltins(std::map<std::string, TypeEntry>& reg) {
  // T cannot be deduced from the arguments, hence the explicit operator() calls below. The
  // static_cast in apply holds because make and apply are stored as a pair, so the component
  // handed to apply is the T that make added.
  auto add = [&reg]<class T>(const char* name, std::function<void(T&, PropertyReader&)> apply) {
    reg[name] = {[](GameObject* go) -> Component* { return go->AddComponent<T>(); },
                 [apply](Component& c, PropertyReader& r) { apply(static_cast<T&>(c), r); }};
  };
  add.operator()<Canvas>("Canvas", [](Canvas& c, PropertyReader& r) {
    r.GetEnum("renderMode", c.renderMode, {"ScreenSpaceOverlay", "ScreenSpaceCamera"});
    r.Get("sortingLayer", c.sortingLayer);
    r.Get("sortingOrder", c.sortingOrder);
    r.Get("overrideSorting", c.overrideSorting);
    r.Get("pixelPerfect", c.pixelPerfect);
  });
  add.operator()<CanvasScaler>("CanvasScaler", [](CanvasScaler& s, PropertyReader& r) {
    r.GetEnum("uiScaleMode", s.uiScaleMode, {"ConstantPixelSize", "ScaleWithScreenSize"});
    r.Get("referenceResolution", s.referenceResolution);
    r.Get("matchWidthOrHeight", s.matchWidthOrHeight);
    r.Get("scaleFactor", s.scaleFactor);
  });
  add.operator()<CanvasGroup>("CanvasGroup", [](CanvasGroup& g, PropertyReader& r) {
    r.Get("alpha", g.alpha);
    r.Get("interactable", g.interactable);
    r.Get("blocksRaycasts", g.blocksRaycasts);
    r.Get("ignoreParentGroups", g.ignoreParentGroups);
  });
  add.operator()<Image>("Image", [](Image& i, PropertyReader& r) {
    ReadGraphic(i, r);
    r.Get("sprite", i.sprite);
    // The key is "imageType" because "type" already names the component in the same JSON object.
    r.GetEnum("imageType", i.type, {"Simple", "Filled", "Sliced"});
    r.Get("sliceBorder", i.sliceBorder);
    r.Get("sliceUV", i.sliceUV);
    r.GetEnum("fillMethod", i.fillMethod, {"Horizontal", "Vertical", "Radial360"});
    r.Get("fillOrigin", i.fillOrigin);
    r.Get("fillClockwise", i.fillClockwise);
    r.Get("preserveAspect", i.preserveAspect);
    r.With<float>("fillAmount", [&](float a) { i.fillAmount(a); });
  });
  add.operator()<RaycastArea>("RaycastArea", [](RaycastArea& g, PropertyReader& r) { ReadGraphic(g, r); });
  add.operator()<Text>("Text", [](Text& t, PropertyReader& r) {
    ReadGraphic(t, r);
    r.With<std::string>("text", [&](std::string s) { t.text(s); });
    r.Get("fontSize", t.fontSize);
    r.Get("font", t.font);
    r.Get("bestFit", t.bestFit);
    r.Get("bestFitMinSize", t.bestFitMinSize);
    r.Get("bold", t.bold);
    r.GetEnum("alignment", t.alignment,
              {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "LowerLeft",
               "LowerCenter", "LowerRight"});
    r.Get("richText", t.richText);
    r.GetEnum("horizontalOverflow", t.horizontalOverflow, {"Wrap", "Overflow"});
    r.Get("lineSpacing", t.lineSpacing);
    r.Get("outline", t.outline);
    r.Get("outlineColor", t.outlineColor);
    r.Get("outlineWidth", t.outlineWidth);
  });
  // Reads nothing, so a property written on this component fails the build as unknown.
  add.operator()<RectMask2D>("RectMask2D", [](RectMask2D&, PropertyReader&) {});
  add.operator()<GraphicRaycaster>("GraphicRaycaster", [](GraphicRaycaster& g, PropertyReader& r) {
    r.With<bool>("enabled", [&](bool on) { g.enabled(on); });
  });
  add.operator()<Button>("Button", [](Button& b, PropertyReader& r) { ReadSelectable(b, r); });
  add.operator()<Toggle>("Toggle", [](Toggle& t, PropertyReader& r) {
    ReadSelectable(t, r);
    r.GetRef("graphic", t.graphic);
    // Set without notifying, since loading the initial state is not a change made by the user.
    r.With<bool>("isOn", [&](bool on) { t.SetIsOnWithoutNotify(on); });
    r.GetRef<ToggleGroup>("group", [&t](ToggleGroup* g) { t.group(g); });
  });
  add.operator()<ToggleGroup>("ToggleGroup", [](ToggleGroup& g, PropertyReader& r) { r.Get("allowSwitchOff", g.allowSwitchOff); });
  add.operator()<Slider>("Slider", [](Slider& s, PropertyReader& r) {
    ReadSelectable(s, r);
    r.GetRef("fillRect", s.fillRect);
    r.GetRef("handleRect", s.handleRect);
    r.GetEnum("direction", s.direction, {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"});
    r.Get("wholeNumbers", s.wholeNumbers);
    // Starts from the slider's own values, so a template that gives just maxValue keeps the other
    // two. The range goes in before the value, so the value is applied under the new bounds and
    // not the old ones.
    float mn = s.minValue(), mx = s.maxValue(), v = s.value();
    r.Get("minValue", mn);
    r.Get("maxValue", mx);
    r.Get("value", v);
    s.SetRange(mn, mx);
    s.SetValueWithoutNotify(v);
  });
  add.operator()<ScrollRect>("ScrollRect", [](ScrollRect& s, PropertyReader& r) {
    r.GetRef("content", s.content);
    r.GetRef("viewport", s.viewport);
    r.Get("horizontal", s.horizontal);
    r.Get("vertical", s.vertical);
    r.GetEnum("movementType", s.movementType, {"Unrestricted", "Elastic", "Clamped"});
    r.Get("elasticity", s.elasticity);
    r.Get("inertia", s.inertia);
    r.Get("decelerationRate", s.decelerationRate);
    r.Get("scrollSensitivity", s.scrollSensitivity);
  });
  add.operator()<InputField>("InputField", [](InputField& f, PropertyReader& r) {
    r.GetRef("textComponent", f.textComponent);
    r.GetRef("placeholder", f.placeholder);
    r.GetEnum("contentType", f.contentType, {"Standard", "IntegerNumber", "DecimalNumber", "Alphanumeric", "Password"});
    r.GetEnum("lineType", f.lineType, {"SingleLine", "MultiLine"});
    r.Get("caretColor", f.caretColor);
    r.Get("interactable", f.interactable);
    // The limit is set before the text, so it is already in place when the text arrives.
    r.With<int>("characterLimit", [&](int n) { f.characterLimit(n); });
    r.With<std::string>("text", [&](std::string s) { f.SetTextWithoutNotify(s); });
  });
  add.operator()<Camera>("Camera", [](Camera& c, PropertyReader& r) {
    r.Get("orthographicSize", c.orthographicSize);
    r.Get("backgroundColor", c.backgroundColor);
  });
  add.operator()<SpriteRenderer>("SpriteRenderer", [](SpriteRenderer& s, PropertyReader& r) {
    r.Get("sprite", s.sprite);
    r.Get("color", s.color);
    r.Get("size", s.size);
    r.Get("sortingLayer", s.sortingLayer);
    r.Get("sortingOrder", s.sortingOrder);
    r.Get("flipX", s.flipX);
    r.Get("flipY", s.flipY);
  });
}

// Filled with the built-in types on first use, so a registration made from another static
// initialiser finds the map ready and is not overwritten by the built-ins later.
std::map<std::string, TypeEntry>& Registry() {
  static std::map<std::string, TypeEntry> reg = [] {
    std::map<std::string, TypeEntry> r;
    RegisterBuiltins(r);
    return r;
  }();
  return reg;
}

// Parsed documents by path. They are shared pointers so that a template in use outlives its
// removal from the cache.
std::map<std::string, std::shared_ptr<Template>>& Cache() {
  static std::map<std::string, std::shared_ptr<Template>> cache;
  return cache;
}
}  // namespace

// Replaces an entry of the same name, built-in types included. Objects already made are not
// affected.
void Templates::RegisterComponentType(const std::string& type, Factory make, Apply apply) {
  Registry()[type] = {std::move(make), std::move(apply)};
}

bool Templates::IsComponentRegistered(const std::string& type) { return Registry().count(type) != 0; }

void Templates::ClearCache() { Cache().clear(); }

namespace {
std::map<std::string, Templates::Builder>& Builders() {
  // Allocated once and not freed, so the map can still be used while other statics are destroyed
  // at exit.
  static auto* builders = new std::map<std::string, Templates::Builder>();
  return *builders;
}
// Gives the default name of a root object: "UI/Shop/Item" becomes "Item", and a path without a
// slash is returned whole.
std::string LastSegment(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

void Templates::Register(const std::string& path, Builder builder) { Builders()[path] = std::move(builder); }

// Drops the parsed document as well, so the next use of the path reads its text again.
void Templates::Unregister(const std::string& path) {
  Builders().erase(path);
  Cache().erase(path);
}

// Without a builder this loads and parses the document, so it can log a parse error, and on
// success it leaves the template in the cache.
bool Templates::Contains(const std::string& path) { return Builders().count(path) != 0 || Load(path) != nullptr; }

std::shared_ptr<Template> Templates::Parse(const std::string& path, const std::string& text) {
  // Building the tree recurses once per level: a template nested tens of
  // thousands deep would overflow the stack.
  if (JsonNestingDepth(text) > kMaxJsonDepth) {
    Log::Error("template " + path + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    return nullptr;
  }
  // The last argument turns exceptions off; a syntax error then comes back as a discarded value,
  // checked next.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    Log::Error("template " + path + ": not valid JSON");
    return nullptr;
  }
  if (!doc.is_object()) {
    Log::Error("template " + path + ": the document must be an object (the root node)");
    return nullptr;
  }
  return std::make_shared<Template>(path, std::move(doc));
}

// Failures are not cached: a missing or malformed document is tried again on the next call, and a
// malformed one is logged again.
std::shared_ptr<Template> Templates::Load(const std::string& path) {
  auto& cache = Cache();
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  std::optional<std::string> text = Resources::LoadText(path);
  if (!text) return nullptr;
  auto t = Parse(path, *text);
  if (t) cache[path] = t;
  return t;
}

GameObject* Templates::Instantiate(const std::string& path, GameObject* parent) {
  // A builder takes precedence over a document of the same path. An empty builder falls through to
  // the document.
  if (auto it = Builders().find(path); it != Builders().end() && it->second) {
    Builder build = it->second;  // a copy: the builder may register or unregister templates itself
    GameObject* root = GameObject::Create(LastSegment(path), parent);
    // The builder runs code that may destroy the new object, so the result is taken from this
    // reference and not from the raw pointer.
    Ref<GameObject> alive(root);
    build(*root);
    return alive.get();
  }
  // This local pointer keeps the template alive through the build, even if a component clears the
  // cache meanwhile.
  auto t = Load(path);
  return t ? t->Instantiate(parent) : nullptr;
}

// ---------------------------------------------------------------- instantiate

namespace {
// Keys outside this list fail the build, so a new node key has to be added here as well as read in
// BuildNode.
const char* const kNodeKeys[] = {"name", "active", "layer", "tag", "rect", "transform", "components", "children"};

// Makes one node and then its children, depth first, so a parent's controllers are listed before
// those of its children. made is non-null for the root and null further down, which is how the two
// are told apart. On failure it returns with the tree half built; Template::Instantiate destroys
// it. The JSON pointers put into controllers point into the template's document.
void BuildNode(const json& node, GameObject* parent, TemplateBuild& b, const std::string& where,
               std::vector<std::pair<TemplateController*, const json*>>& controllers, GameObject** made) {
  if (!node.is_object()) return b.Fail(where + ": a node must be an object");
  for (auto it = node.begin(); it != node.end(); ++it)
    if (std::find(std::begin(kNodeKeys), std::end(kNodeKeys), it.key()) == std::end(kNodeKeys))
      return b.Fail(where + ": unknown key '" + it.key() + "'");
  std::string name = made ? LastSegment(b.path()) : "GameObject";
  if (node.contains("name")) {
    if (!node["name"].is_string()) return b.Fail(where + ".name: expected a string");
    name = node["name"].get<std::string>();
    if (name.find('/') != std::string::npos) return b.Fail(where + ".name: '/' separates paths and cannot be in a name");
  }
  GameObject* go = GameObject::Create(name, parent);
  bool isRoot = made != nullptr;
  if (made) *made = go;
  if (isRoot) {
    go->SetActive(false);  // nothing wakes before the tree and its bindings exist
    b.root = go;
  }
  // Extends the place used in messages: the child Icon at index 2 of the root Panel reads
  // "root(Panel).children[2](Icon)".
  std::string here = where + "(" + name + ")";
  if (node.contains("active")) {
    if (!node["active"].is_boolean()) return b.Fail(here + ".active: expected true or false");
    // The root's value is checked here but not applied, as the root has to stay inactive during
    // the build; Template::Instantiate applies it at the end.
    if (!isRoot) go->SetActive(node["active"].get<bool>());
  }
  if (node.contains("layer")) {
    if (!node["layer"].is_number_integer()) return b.Fail(here + ".layer: expected an integer");
    go->layer = node["layer"].get<int>();
  }
  if (node.contains("tag")) {
    if (!node["tag"].is_string()) return b.Fail(here + ".tag: expected a string");
    go->tag = node["tag"].get<std::string>();
  }
  if (node.contains("transform")) {
    const json& t = node["transform"];
    if (!t.is_object()) return b.Fail(here + ".transform: expected an object");
    PropertyReader r(t, b, here + ".transform");
    // Read from the object first, so that keys left out keep their present values when the three
    // are written back.
    Vec3 p = go->transform().localPosition(), s = go->transform().localScale();
    float rot = go->transform().localRotation();
    r.Get("position", p);
    r.Get("rotation", rot);
    r.Get("scale", s);
    // The whole list goes to Fail, but the first failure of the build is the one that is kept.
    for (auto& k : r.UnreadKeys()) r.Fail(k, "unknown property");
    go->transform().localPosition(p);
    go->transform().localRotation(rot);
    go->transform().localScale(s);
  }
  if (node.contains("rect")) {
    const json& rj = node["rect"];
    if (!rj.is_object()) return b.Fail(here + ".rect: expected an object");
    // A node with a rect and no "layer" goes to layer 5; a given layer, set above, is kept.
    go->layer = node.contains("layer") ? go->layer : 5;
    auto* rt = EnsureRect(go);
    PropertyReader r(rj, b, here + ".rect");
    // pos starts at zero, unlike the others, which start from the rect. It is written last, after
    // the anchors and pivot it is relative to.
    Vec2 amin = rt->anchorMin(), amax = rt->anchorMax(), pivot = rt->pivot(), size = rt->sizeDelta(), pos{};
    r.Get("anchorMin", amin);
    r.Get("anchorMax", amax);
    r.Get("pivot", pivot);
    r.Get("size", size);
    r.Get("pos", pos);
    for (auto& k : r.UnreadKeys()) r.Fail(k, "unknown property");
    rt->SetAnchors(amin, amax);
    rt->pivot(pivot);
    rt->sizeDelta(size);
    rt->anchoredPosition(pos);
  }
  // The property readers above record a failure without returning, so it is caught here before
  // components are made.
  if (b.failed()) return;
  if (node.contains("components")) {
    const json& comps = node["components"];
    if (!comps.is_array()) return b.Fail(here + ".components: expected an array");
    for (size_t i = 0; i < comps.size(); ++i) {
      std::string cw = here + ".components[" + std::to_string(i) + "]";
      const json& c = comps[i];
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        return b.Fail(cw + ": expected an object with a \"type\"");
      std::string type = c["type"].get<std::string>();
      auto it = Registry().find(type);
      if (it == Registry().end()) return b.Fail(cw + ": unknown component type '" + type + "'");
      // Components are added in array order, after the node's rect is in place and before its
      // children exist. A component therefore cannot look up child objects while it reads its
      // properties.
      Component* comp = it->second.make(go);
      PropertyReader r(c, b, cw + "(" + type + ")");
      if (it->second.apply) it->second.apply(*comp, r);
      if (b.failed()) return;
      // Runs after apply, which decides what counts as read. The body returns, so the first unread
      // key ends the build.
      for (auto& k : r.UnreadKeys()) return r.Fail(k, "unknown property");
      if (c.contains("bind")) {
        auto* ctrl = dynamic_cast<TemplateController*>(comp);
        if (!ctrl) return b.Fail(cw + ".bind: '" + type + "' does not bind fields");
        controllers.push_back({ctrl, &c["bind"]});
      } else if (auto* ctrl = dynamic_cast<TemplateController*>(comp)) {
        // A controller without "bind" is listed too, since it still needs its root, its template
        // path and the BindFields call.
        controllers.push_back({ctrl, nullptr});
      }
    }
  }
  if (node.contains("children")) {
    const json& ch = node["children"];
    if (!ch.is_array()) return b.Fail(here + ".children: expected an array");
    for (size_t i = 0; i < ch.size() && !b.failed(); ++i)
      BuildNode(ch[i], go, b, here + ".children[" + std::to_string(i) + "]", controllers, nullptr);
  }
}
}  // namespace

// Returns the root, or null after logging the error. The caller sees either a complete tree or
// none.
GameObject* Template::Instantiate(GameObject* parent) const {
  TemplateBuild b(path_);
  std::vector<std::pair<TemplateController*, const json*>> controllers;
  GameObject* root = nullptr;
  BuildNode(root_, parent, b, "root", controllers, &root);
  // These steps wait until the whole tree exists, so they can refer to objects that come later in
  // the document than the node that queued them. The first failure stops the loop.
  for (size_t i = 0; i < b.deferred.size() && !b.failed(); ++i) b.deferred[i]();
  for (auto& [ctrl, bind] : controllers) {
    if (b.failed()) break;
    ctrl->root_ = root;
    ctrl->templatePath_ = path_;
    // Cleared so that the bindings come from this document alone.
    ctrl->bindings_.clear();
    if (!bind) continue;
    if (!bind->is_object()) {
      b.Fail("bind: expected an object of field -> path");
      break;
    }
    for (auto it = bind->begin(); it != bind->end(); ++it) {
      // A single path becomes a list of one, and an array keeps its order, which is the index
      // BoundObject takes. A bad element records the failure and the loop goes on; the check after
      // the loops discards the tree.
      std::vector<std::string> paths;
      if (it->is_string()) {
        paths.push_back(it->get<std::string>());
      } else if (it->is_array()) {
        for (auto& p : *it) {
          if (!p.is_string()) b.Fail("bind." + it.key() + ": expected paths");
          else paths.push_back(p.get<std::string>());
        }
      } else {
        b.Fail("bind." + it.key() + ": expected a path or a list of paths");
      }
      ctrl->bindings_[it.key()] = std::move(paths);
    }
  }
  if (b.failed()) {
    Log::Error("template " + path_ + ": " + b.error());
    // root is still null when the document failed before its first object was made, for example on
    // an unknown key in the root node.
    if (root) DestroyImmediate(root);
    return nullptr;
  }
  // Runs after the loop above has given every controller its bindings, and while the root is still
  // inactive, so fields are bound before anything in the tree wakes.
  for (auto& [ctrl, bind] : controllers) ctrl->BindFields();
  // BuildNode has already refused a value that is not a boolean, so get<bool> cannot throw here.
  // Without the key the root becomes active.
  bool active = !root_.contains("active") || root_["active"].get<bool>();
  root->SetActive(active);
  return root;
}

// Edits the document itself, so later instantiations from this template get the value and objects
// already built do not change. The path starts below the root: "Panel/Icon" takes the root's child
// Panel and then its child Icon, the first match winning where names repeat. Returns false, with
// nothing changed, when the object or component is not found.
bool Template::SetProperty(const std::string& objectPath, const std::string& type, const std::string& key,
                           json value) {
  json* node = &root_;
  if (!objectPath.empty() && objectPath != ".") {
    size_t start = 0;
    while (start <= objectPath.size()) {
      size_t slash = objectPath.find('/', start);
      std::string part = objectPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      json* next = nullptr;
      if (node->contains("children") && (*node)["children"].is_array())
        for (auto& ch : (*node)["children"])
          if (ch.is_object() && ch.value("name", "") == part) {
            next = &ch;
            break;
          }
      if (!next) return false;
      node = next;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }
  if (!node->contains("components") || !(*node)["components"].is_array()) return false;
  for (auto& c : (*node)["components"])
    if (c.is_object() && c.value("type", "") == type) {
      // Adds the key or replaces its value. Neither is checked here; a wrong key or type shows up
      // as a failed build at the next Instantiate.
      c[key] = std::move(value);
      return true;
    }
  return false;
}

}  // namespace engine
