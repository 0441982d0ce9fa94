/*
 * Picks payment pictures for the device language, scrolls them in a strip and sizes a background
 * to cover the screen. The strip asks the shared picture store for its list in Awake, copies those
 * pictures onto its own icons and then shifts them each frame. The store is loaded on demand and
 * its pointer is cleared when it is destroyed, so the next request loads it again. Strip and
 * background both take a picture's proportions from its SVG header.
 */
#include "reward/red_packet_widgets.h"

#include <optional>
#include <regex>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace {

// Instance binds a reference to this pointer, so assigning there updates the store itself.
engine::GameObject*& PayImgObject() {
  static engine::GameObject* object = nullptr;
  return object;
}

// A picture's own size from its SVG header (width/height, else the viewBox).
std::optional<engine::Vec2> NativeSize(const std::string& sprite) {
  if (sprite.empty()) return std::nullopt;
  std::optional<std::string> text = engine::Resources::LoadText(sprite + ".svg");
  if (!text) return std::nullopt;
  // Only the first 600 bytes are searched, so a header has to fit in them.
  const std::string head = text->substr(0, std::min<size_t>(text->size(), 600));
  std::smatch m;
  // Width must precede height, and both must be bare numbers: "24px" or "100%" does not match and
  // the viewBox is tried instead, where "0 0 48 24" gives 48 by 24.
  static const std::regex wh(R"re(<svg[^>]*\swidth="([0-9.]+)"[^>]*\sheight="([0-9.]+)")re");
  static const std::regex box(R"re(viewBox="[-0-9.]+[ ,]+[-0-9.]+[ ,]+([0-9.]+)[ ,]+([0-9.]+)")re");
  if (std::regex_search(head, m, wh) || std::regex_search(head, m, box)) {
    engine::Vec2 size{std::stof(m[1].str()), std::stof(m[2].str())};
    // A zero side yields no size, so callers leave the box as it is.
    if (size.x > 0 && size.y > 0) return size;
  }
  return std::nullopt;
}

}  // namespace

// ------------------------------------------------------------ payment pictures

std::function<std::string()>& Red1AbroadPayImg::nativeLanguage() {
  static std::function<std::string()> language;
  return language;
}

// A failed load leaves the pointer null, so the next call tries again.
Red1AbroadPayImg* Red1AbroadPayImg::Instance() {
  engine::GameObject*& object = PayImgObject();
  if (!object) {
    object = engine::Templates::Instantiate(kResource);
    if (!object) return nullptr;
    object->persistent(true);
    object->SetActive(false);  // a store of pictures, never drawn
  }
  return object->GetComponent<Red1AbroadPayImg>();
}

void Red1AbroadPayImg::BindFields() {
  Bind("PayPayIcon", PayPayIcon);
  Bind("GooglePlayIcon", GooglePlayIcon);
  Bind("NubackIcon", NubackIcon);
  Bind("BancoIcon", BancoIcon);
  Bind("MoMoIcon", MoMoIcon);
  Bind("ZaloIcon", ZaloIcon);
  Bind("GCashIcon", GCashIcon);
  Bind("PayMayaIcon", PayMayaIcon);
  Bind("OVOIcon", OVOIcon);
  Bind("DANAIcon", DANAIcon);
  Bind("GojekIcon", GojekIcon);
  Bind("LinkAjaIcon", LinkAjaIcon);
  Bind("TrueMoneyIcon", TrueMoneyIcon);
  Bind("KPlusIcon", KPlusIcon);
  Bind("AirPay", AirPay);
  Bind("JapanPayIcon", JapanPayIcon);
  Bind("KRPayIcon", KRPayIcon);
}

void Red1AbroadPayImg::OnDestroy() {
  // The comparison keeps the destruction of another copy from clearing the pointer to the shared
  // one.
  if (PayImgObject() == gameObject()) PayImgObject() = nullptr;
}

std::vector<engine::Image*> Red1AbroadPayImg::GetNeedShowImgList() const {
  std::vector<engine::Image*> list{PayPayIcon, GooglePlayIcon};
  // A language without a branch below, "EN" included, gets just the two common pictures.
  const std::string language = nativeLanguage() ? nativeLanguage()() : "EN";
  auto add = [&list](std::initializer_list<engine::Image*> images) { list.insert(list.end(), images); };
  if (language == "JP")
    list.insert(list.end(), JapanPayIcon.begin(), JapanPayIcon.end());
  else if (language == "PT")
    add({NubackIcon, BancoIcon});
  else if (language == "KR")
    list.insert(list.end(), KRPayIcon.begin(), KRPayIcon.end());
  else if (language == "ID")
    add({OVOIcon, DANAIcon});
  else if (language == "TH")
    add({TrueMoneyIcon, KPlusIcon});
  else if (language == "PH")
    add({GCashIcon, PayMayaIcon});
  else if (language == "VN")
    add({MoMoIcon, ZaloIcon});
  // Unbound pictures are null and are dropped here, because the strip dereferences each entry
  // without a check.
  std::erase(list, nullptr);
  return list;
}

// ------------------------------------------------------------ scrolling strip

void Red1IconMove::Awake() {
  transformList.clear();
  gameObject()->GetComponentsInChildren<engine::RectTransform>(transformList, true);
  iconList.clear();
  gameObject()->GetComponentsInChildren<engine::Image>(iconList, true);
  // The strip's own width is the distance after which an icon wraps.
  if (auto* own = gameObject()->GetComponent<engine::RectTransform>()) maxMoveDistance = own->size().x;
  if (Red1AbroadPayImg* pay = Red1AbroadPayImg::Instance()) needChangeList = pay->GetNeedShowImgList();
  // With no pictures to copy, the icons keep those of the template and still scroll.
  if (needChangeList.empty()) return;
  for (size_t k = 0; k < iconList.size(); ++k) {
    engine::Image* image = iconList[k];
    // The list repeats when there are more icons than pictures: with 4 pictures, icon 5 takes
    // picture 1.
    const engine::Image* from = needChangeList[k % needChangeList.size()];
    image->sprite = from->sprite;
    image->color = from->color;
    image->preserveAspect = true;
    if (auto size = NativeSize(image->sprite))
      if (auto* box = image->gameObject()->GetComponent<engine::RectTransform>()) box->sizeDelta(*size);
  }
}

void Red1IconMove::Update() {
  if (!isStartMove) return;
  // Scaled by frame time, so the speed is in units per second: 200 at 0.02 s a frame moves 4
  // units.
  const float step = moveSpeed * engine::Time::deltaTime();
  for (engine::RectTransform* box : transformList) {
    // The strip's own box is skipped; moving it would carry all its icons along on top of their
    // own step.
    if (box->gameObject() == gameObject()) continue;
    engine::Vec3 p = box->transform().localPosition();
    p.x += step;
    // The overshoot is dropped: in a strip 600 wide, 598 plus 4 passes the end and becomes 0.
    if (p.x > maxMoveDistance) p.x = 0;
    box->transform().localPosition(p);
  }
}

// ------------------------------------------------------------ cover-fit background

engine::Vec2 RedPacketImageAutoSize::CoverSize(engine::Vec2 root, engine::Vec2 picture) {
  if (root.x <= 0 || picture.x <= 0 || picture.y <= 0) return picture;
  // The larger of the two ratios wins, so neither side falls short. A 1080 by 1920 picture on a
  // 1080 by 2400 root is scaled by 2400 / 1920 = 1.25 to 1350 by 2400, and the extra width hangs
  // over the edges.
  const float scale = root.y / root.x > picture.y / picture.x ? root.y / picture.y : root.x / picture.x;
  return {picture.x * scale, picture.y * scale};
}

void RedPacketImageAutoSize::Start() {
  _image = gameObject()->GetComponent<engine::Image>();
  engine::StartRoutine(this, Fit());
}

// Resizes the box once. Without a scaler, a readable picture size or either box, the size from the
// template stays.
engine::Routine RedPacketImageAutoSize::Fit() {
  engine::CanvasScaler* scaler = nullptr;
  // The search starts at this object and climbs to the nearest scaler, whose box serves as the
  // root to cover.
  for (engine::GameObject* o = gameObject(); o && !scaler; o = o->parent()) scaler = o->GetComponent<engine::CanvasScaler>();
  if (!scaler) co_return;
  // The root is laid out at the end of the frame unless it matches by width.
  if (scaler->matchWidthOrHeight != 0) co_await engine::WaitEndOfFrame{};
  if (!_image) co_return;
  auto picture = NativeSize(_image->sprite);
  auto* root = scaler->gameObject()->GetComponent<engine::RectTransform>();
  auto* box = gameObject()->GetComponent<engine::RectTransform>();
  if (!picture || !root || !box) co_return;
  box->sizeDelta(CoverSize(root->size(), *picture));
}

void RegisterRedPacketWidgets() {
  using engine::Templates;
  // One name stands for all three types, which are registered together.
  if (Templates::IsComponentRegistered("Red1IconMove")) return;
  Templates::RegisterComponent<Red1AbroadPayImg>("Red1AbroadPayImg");
  Templates::RegisterComponent<Red1IconMove>("Red1IconMove", [](Red1IconMove& m, engine::PropertyReader& r) {
    r.Get("moveSpeed", m.moveSpeed);
  });
  Templates::RegisterComponent<RedPacketImageAutoSize>("RedPacketImageAutoSize");
}
