/*
 * Puts the desktop ad network's current state on screen and sends presses back to it as clicks or
 * a close. Install creates one persistent object, whose Awake builds a pixel-sized overlay with a
 * banner strip and a native card, both hidden. From then on LateUpdate first opens, swaps or
 * closes the full-screen window through GameUIManager, then lays out the banner and the card,
 * which give way while a full-screen ad is up. The card may hang under a game window instead of
 * the overlay, so it can be destroyed with that window and is rebuilt when found missing.
 */
#include "ads/desktop_ad_views.h"

#include <cmath>

#include "ads/desktop_ad_network.h"
#include "ads/max_ad_adapter.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "platform/templates.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"
#include "ui/game_ui_manager.h"

using orvia::uiframework::GameUIManager;

namespace {

// A static inside the function is made on first use, so SetLocalizer can run at any point of
// start-up. The caller gets a reference, which lets SetLocalizer assign through it; until then the
// function is empty and Localize has to test it.
std::function<std::string(const std::string&)>& Localizer() {
  static std::function<std::string(const std::string&)> f;
  return f;
}

// Replaces the first "{0}" (3 characters) and leaves a text without the mark as it is: "{0}秒后可关闭"
// with 5 becomes "5秒后可关闭".
std::string WithSeconds(std::string format, int seconds) {
  if (size_t at = format.find("{0}"); at != std::string::npos) format.replace(at, 3, std::to_string(seconds));
  return format;
}

// With a null sprite the panel is a plain coloured rectangle. Otherwise the sprite is nine-sliced,
// so its corners keep their shape at whatever size the panel gets; the icons switch back to
// Simple, as they are whole pictures.
engine::GameObject* Panel(const std::string& name, engine::GameObject* parent, engine::Color color,
                          const char* sprite = "UI/rounded") {
  engine::GameObject* go = engine::CreateUIObject(name, parent);
  auto* image = go->AddComponent<engine::Image>();
  image->color = color;
  if (sprite) {
    image->sprite = sprite;
    image->type = engine::Image::Type::Sliced;
    image->sliceBorder = 24;
  }
  // Panels and labels let presses through to what lies beneath; an object that should react has to
  // turn this on again, as the banner does.
  image->raycastTarget = false;
  return go;
}

// The label fills its parent until Place gives it a rectangle of its own. Labels inside "Tag",
// "Play" and "Icon" stay stretched and so follow their parent's size.
engine::Text* Label(const std::string& name, engine::GameObject* parent, const std::string& text, float size,
                    engine::Color color, bool bold = true) {
  engine::GameObject* go = engine::CreateUIObject(name, parent);
  go->GetComponent<engine::RectTransform>()->Stretch();
  auto* label = go->AddComponent<engine::Text>();
  label->text(text);
  label->fontSize = size;
  label->color = color;
  label->bold = bold;
  label->alignment = engine::TextAnchor::MiddleLeft;
  label->raycastTarget = false;
  return label;
}

engine::RectTransform* RT(engine::GameObject* go) { return go->GetComponent<engine::RectTransform>(); }

// Places `go` by pixels from the parent's bottom-left corner.
void Place(engine::GameObject* go, float x, float y, float w, float h) {
  auto* rt = RT(go);
  // With both anchors on one point sizeDelta is the size itself, not a difference from the
  // parent's size. This also undoes the stretch that Label sets up.
  rt->SetAnchors({0, 0}, {0, 0});
  rt->pivot({0, 0});
  rt->sizeDelta({w, h});
  rt->anchoredPosition({x, y});
}

constexpr engine::Color kNavy{0.106f, 0.141f, 0.278f, 1};    // #1B2447
constexpr engine::Color kGold{1, 0.886f, 0.478f, 1};         // #FFE27A
constexpr engine::Color kPale{0.686f, 0.765f, 1, 1};         // #AFC3FF
constexpr engine::Color kBadge{1, 0.788f, 0.235f, 1};        // #FFC93C

// The full-screen ad's layout (HouseAdWindow.json), in reference units.
constexpr float kCornerInset = 40;   // the top right corner's slot, from the edge
constexpr float kCornerGap = 24;     // between the ring and the close button
constexpr float kCardHeight = 1320;  // the card with the rewarded video's hint line
constexpr float kHintBand = 120;     // what the hint line adds to it

}  // namespace

// ---------------------------------------------------------------- full screen

void HouseAdCtrl::BindFields() {
  // The pointers start null and the window tests each one before use, so an unbound field costs
  // just its own part of the window.
  Bind("adBtn", adBtn);
  Bind("playBtn", playBtn);
  Bind("closeBtn", closeBtn);
  Bind("countdownRing", countdownRing);
  Bind("countdownText", countdownText);
  Bind("statusText", statusText);
  Bind("hintText", hintText);
  Bind("panel", panel);
}

// Wires the buttons once the layout exists. The presses go to the network and change nothing here;
// the window follows when the network's state does.
void HouseAdWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  auto* ctrl = Ctrl<HouseAdCtrl>();
  if (!ctrl) return;
  if (auto* canvas = ctrl->gameObject()->GetComponent<engine::Canvas>())
    canvas->sortingLayer = DesktopAdViews::kFullScreenSortingLayer;
  // The listeners hold the window weakly, so they neither keep it alive nor touch it once it is
  // gone. They read showId at the press, not now, because SyncFullScreen sets it after OpenUI has
  // returned.
  std::weak_ptr<WindowBase> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<HouseAdWindow>(weak.lock()); };
  if (ctrl->closeBtn)
    ctrl->closeBtn->onClick.AddListener([self] {
      if (auto w = self()) DesktopAdNetwork::Instance().CloseFullScreen(w->showId);
    });
  auto click = [self] {
    if (auto w = self()) DesktopAdNetwork::Instance().ClickFullScreen(w->showId);
  };
  if (ctrl->adBtn) ctrl->adBtn->onClick.AddListener(click);
  if (ctrl->playBtn) ctrl->playBtn->onClick.AddListener(click);
  Refresh();
}

// Redraws everything from the network's state, in both directions (shown and hidden), so it can be
// called at any time and any number of times.
void HouseAdWindow::Refresh() {
  auto* ctrl = Ctrl<HouseAdCtrl>();
  auto state = DesktopAdNetwork::Instance().State();
  // The network may already be showing another ad, or none; this window then keeps its last look
  // until SyncFullScreen closes it.
  if (!ctrl || !state.fullScreen || state.fullScreen->showId != showId) return;
  const auto& ad = *state.fullScreen;
  // Rounds up so that the last part of a second still counts: 4.2 shows 5, and 0 comes just when
  // the time is up. The small subtraction absorbs float noise: 5.0000005 shows 5, not 6.
  const int seconds = static_cast<int>(std::ceil(ad.remaining - 1e-6));
  const bool rewarded = ad.kind == DesktopAdNetwork::Kind::Rewarded;
  const bool timeUp = seconds <= 0;
  if (ctrl->countdownRing) ctrl->countdownRing->SetActive(!timeUp);
  if (ctrl->countdownText) ctrl->countdownText->text(std::to_string(seconds));
  if (ctrl->hintText) ctrl->hintText->gameObject()->SetActive(rewarded);
  if (ctrl->statusText) {
    // Stays empty for an interstitial whose time is up; the last line of this method then hides
    // the text object.
    std::string status;
    if (rewarded)
      status = timeUp ? DesktopAdViews::Localize("已获得奖励") : WithSeconds(DesktopAdViews::Localize("{0}秒后获得奖励"), seconds);
    else if (!timeUp)
      status = WithSeconds(DesktopAdViews::Localize("{0}秒后可关闭"), seconds);
    ctrl->statusText->text(status);
  }
  // A rewarded video can always be left (without its reward before the end);
  // an interstitial only once its time is up.
  const bool closable = rewarded || timeUp;
  if (ctrl->closeBtn) ctrl->closeBtn->gameObject()->SetActive(closable);
  // One corner for both: the ring sits beside the close button while both
  // show, and alone in the corner while an interstitial cannot be closed.
  if (ctrl->countdownRing) {
    auto* ring = RT(ctrl->countdownRing);
    // Offsets run leftwards from the right edge, hence the minus. With a close button 100 wide the
    // ring sits at -(40 + 100 + 24) = -164, without one showing at -40.
    const float x = closable && ctrl->closeBtn ? -(kCornerInset + RT(ctrl->closeBtn->gameObject())->sizeDelta().x + kCornerGap)
                                               : -kCornerInset;
    ring->anchoredPosition({x, ring->anchoredPosition().y});
  }
  // Without the rewarded video's hint line under the play button the card
  // is shorter by that line, at both ends alike (its contents stay centred).
  if (ctrl->panel) {
    auto* card = RT(ctrl->panel);
    // 1320 with the hint line, 1320 - 120 = 1200 without; the width stays as the layout has it.
    card->sizeDelta({card->sizeDelta().x, rewarded ? kCardHeight : kCardHeight - kHintBand});
  }
  if (ctrl->statusText) ctrl->statusText->gameObject()->SetActive(!ctrl->statusText->text().empty());
}

// ---------------------------------------------------------------- views

void DesktopAdViews::SetLocalizer(std::function<std::string(const std::string&)> localize) {
  Localizer() = std::move(localize);
}

// Without a localizer the key comes back unchanged, so the keys are themselves readable texts.
std::string DesktopAdViews::Localize(const std::string& key) { return Localizer() ? Localizer()(key) : key; }

DesktopAdViews* DesktopAdViews::Install() {
  // Tested apart from the instance: the registration outlives a destroyed views object, and a
  // second Install must not repeat it. It has to be in place before the first HouseAdWindow loads.
  if (!engine::Templates::IsComponentRegistered("HouseAdCtrl"))
    orvia::uiframework::UICtrlBase::Register<HouseAdCtrl>("HouseAdCtrl");
  if (instance_) return instance_;
  engine::GameObject* go = engine::CreateUIObject("DesktopAdViews", nullptr);
  go->persistent(true);
  return go->AddComponent<DesktopAdViews>();
}

// Sets the pointer that Install and Instance hand out.
void DesktopAdViews::Awake() {
  instance_ = this;
  BuildOverlay();
}

void DesktopAdViews::OnDestroy() {
  // Clears the pointer only if it is this object's own, so a late destruction cannot wipe out a
  // newer instance.
  if (instance_ == this) instance_ = nullptr;
}

void DesktopAdViews::SetNativeArea(engine::GameObject* area) {
  // The card leaves the old area before that area's window goes.
  if (native_ && native_->parent() != gameObject()) native_->SetParent(gameObject(), false);
  // A Ref turns false once its object is destroyed, so the area's window may go without telling
  // the views. A null area is allowed too: SyncNative then falls back to the medium rectangle.
  nativeArea_ = engine::Ref<engine::GameObject>(area);
  // Invisible, but laid out: the ad goes where it is.
  if (engine::Image* image = area ? area->GetComponent<engine::Image>() : nullptr) image->enabled(false);
}

// Builds the objects and their fixed looks only. Sizes, positions and the localized texts come
// from SyncBanner and SyncNative, which find the children by name, so a renamed child would
// silently drop out of the layout.
void DesktopAdViews::BuildOverlay() {
  engine::GameObject* root = gameObject();
  auto* canvas = root->AddComponent<engine::Canvas>();
  canvas->sortingLayer = kSortingLayer;
  canvas->overrideSorting = true;
  // Pixels: the SDK places its views in device pixels.
  auto* scaler = root->AddComponent<engine::CanvasScaler>();
  // One canvas unit is one pixel and nothing is scaled automatically, which is why the sync
  // methods multiply every size and font size themselves.
  scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ConstantPixelSize;
  scaler->scaleFactor = 1;
  root->AddComponent<engine::GraphicRaycaster>();

  // Banner strip: icon, pitch, a play button.
  engine::GameObject* banner = Panel("Banner", root, kNavy, nullptr);
  auto* bannerButton = banner->AddComponent<engine::Button>();
  // Needed for the button to get presses. The children leave theirs off, so a press on the icon or
  // the play sign lands on the banner as well.
  banner->GetComponent<engine::Image>()->raycastTarget = true;
  engine::Ref<DesktopAdViews> self(this);
  // Reads bannerUnit_ at the press, since the banner on show can change after the listener was
  // added.
  bannerButton->onClick.AddListener([self] {
    if (self && !self->bannerUnit_.empty()) DesktopAdNetwork::Instance().ClickBanner(self->bannerUnit_);
  });
  engine::GameObject* edge = Panel("Edge", banner, kGold, nullptr);
  // Anchored along the whole top edge, so its width follows the banner's; sizeDelta adds 0 to that
  // width and sets the height to 3 pixels.
  RT(edge)->SetAnchors({0, 1}, {1, 1});
  RT(edge)->pivot({0.5f, 1});
  RT(edge)->sizeDelta({0, 3});
  RT(edge)->anchoredPosition({0, 0});
  engine::GameObject* bannerIcon = Panel("Icon", banner, {0.91f, 0.76f, 0.12f, 1}, "Sprites/block_1");
  bannerIcon->GetComponent<engine::Image>()->type = engine::Image::Type::Simple;
  // The size 1 is only a start value; SyncBanner sets the real one from the screen's width.
  Label("Life", bannerIcon, "7", 1, {1, 1, 1, 1})->alignment = engine::TextAnchor::MiddleCenter;
  Label("Label", Panel("Tag", banner, kBadge), "AD", 20, kNavy)->alignment = engine::TextAnchor::MiddleCenter;
  Label("Title", banner, "Brick Volley", 28, kGold);
  Label("Pitch", banner, "", 22, kPale, false);
  engine::GameObject* play = Panel("Play", banner, {1, 1, 1, 1}, "Sprites/btn_green");
  Label("Label", play, "", 24, {1, 1, 1, 1})->alignment = engine::TextAnchor::MiddleCenter;
  banner->SetActive(false);
  banner_ = engine::Ref<engine::GameObject>(banner);

  BuildNativeCard();
}

// Separate from BuildOverlay because SyncNative calls it again when the card was destroyed
// together with its window.
void DesktopAdViews::BuildNativeCard() {
  engine::GameObject* root = gameObject();
  // Native card: a strip in a native area of a window, else a medium rectangle.
  engine::GameObject* card = Panel("Native", root, kNavy);
  engine::GameObject* cardTag = Panel("Tag", card, kBadge);
  Label("Label", cardTag, "AD", 18, kNavy)->alignment = engine::TextAnchor::MiddleCenter;
  engine::GameObject* cardIcon = Panel("Icon", card, {0.91f, 0.76f, 0.12f, 1}, "Sprites/block_1");
  cardIcon->GetComponent<engine::Image>()->type = engine::Image::Type::Simple;
  Label("Life", cardIcon, "7", 1, {1, 1, 1, 1})->alignment = engine::TextAnchor::MiddleCenter;
  Label("Title", card, "Brick Volley", 26, kGold)->alignment = engine::TextAnchor::MiddleCenter;
  Label("Pitch", card, "", 18, kPale, false)->alignment = engine::TextAnchor::MiddleCenter;
  engine::GameObject* cardPlay = Panel("Play", card, {1, 1, 1, 1}, "Sprites/btn_green");
  Label("Label", cardPlay, "", 22, {1, 1, 1, 1})->alignment = engine::TextAnchor::MiddleCenter;
  card->SetActive(false);
  native_ = engine::Ref<engine::GameObject>(card);
}

// The full-screen ad goes first, and the flag is read after it, so the other two are hidden in the
// same frame in which it appears.
void DesktopAdViews::LateUpdate() {
  SyncFullScreen();
  const bool fullScreen = DesktopAdNetwork::Instance().State().fullScreen.has_value();
  SyncBanner(fullScreen);
  SyncNative(fullScreen);
}

void DesktopAdViews::SyncFullScreen() {
  auto state = DesktopAdNetwork::Instance().State();
  GameUIManager* ui = GameUIManager::GetInstance();
  auto window = ui->GetUI<HouseAdWindow>();
  if (!state.fullScreen) {
    if (window) ui->CloseUI<HouseAdWindow>();
    // Gives back the scale the game had, not simply 1: a game running at 2 returns to 2. Without a
    // saved value nothing is touched, so the game's own changes of the scale stand while no ad is
    // up.
    if (pausedTimeScale_) engine::Time::timeScale(*pausedTimeScale_);
    pausedTimeScale_.reset();
    return;
  }
  // Saved once per pause. If one ad follows another with no gap between them the value is still
  // there, and the 0 set here is not mistaken for the game's scale.
  if (!pausedTimeScale_) {
    pausedTimeScale_ = engine::Time::timeScale();
    engine::Time::timeScale(0);
  }
  // A window serves one ad. For a new showId the old window is closed and a fresh one opened
  // below.
  if (window && window->showId != state.fullScreen->showId) {
    ui->CloseUI<HouseAdWindow>();
    window = nullptr;
  }
  if (!window) {
    window = ui->OpenUI<HouseAdWindow>();
    // The window could not be opened; the next frame tries again, with the game still paused.
    if (!window) return;
    // Has to come before Refresh, which ignores a window whose showId is not the network's.
    window->showId = state.fullScreen->showId;
  }
  window->Refresh();
}

void DesktopAdViews::SyncBanner(bool hidden) {
  if (!banner_) return;
  auto state = DesktopAdNetwork::Instance().State();
  const bool show = !hidden && !state.banners.empty();
  // Updated before the early return, so the unit is right even while the banner is hidden. If
  // several banners are up the first one is drawn, and with none a press does nothing.
  bannerUnit_ = state.banners.empty() ? "" : state.banners.front();
  banner_->SetActive(show);
  if (!show) return;
  const float w = static_cast<float>(engine::Screen::width());
  // The layout is written for a width of 1080. On a 1440 wide screen the scale is 1.333 and the
  // strip is round(85.33) = 85 pixels high.
  const float scale = w / 1080.0f;
  const float h = std::round(kBannerHeight * scale);
  Place(banner_.get(), 0, 0, w, h);
  // Takes reference units from the banner's bottom-left corner.
  auto place = [&](const char* path, float x, float y, float cw, float ch) {
    if (auto* t = banner_->Find(path)) Place(t, x * scale, y * scale, cw * scale, ch * scale);
  };
  place("Icon", 16, 6, 52, 52);
  place("Tag", 80, 36, 44, 22);
  place("Title", 132, 30, 300, 32);
  place("Pitch", 80, 4, 700, 28);
  // x is 864, so the 200 wide button ends 16 units before the right edge.
  place("Play", 1080 - 16 - 200, 6, 200, 52);
  // Set anew each frame, so a change of language shows up without a rebuild.
  if (auto* t = banner_->Find("Pitch"))
    t->GetComponent<engine::Text>()->text(Localize("打破砖块赢取钻石"));
  if (auto* t = banner_->Find("Play/Label"))
    t->GetComponent<engine::Text>()->text(Localize("立即游玩"));
  if (auto* t = banner_->Find("Title")) t->GetComponent<engine::Text>()->fontSize = 28 * scale;
  if (auto* t = banner_->Find("Pitch")) t->GetComponent<engine::Text>()->fontSize = 22 * scale;
  if (auto* t = banner_->Find("Tag/Label")) t->GetComponent<engine::Text>()->fontSize = 18 * scale;
  if (auto* t = banner_->Find("Play/Label")) t->GetComponent<engine::Text>()->fontSize = 24 * scale;
  if (auto* t = banner_->Find("Icon/Life")) t->GetComponent<engine::Text>()->fontSize = 30 * scale;
}

// Three steps: make sure the card exists, choose its parent and rectangle, then lay out its
// children for the shape of that rectangle.
void DesktopAdViews::SyncNative(bool hidden) {
  if (!native_) BuildNativeCard();  // its window took it along
  if (!native_) return;
  auto state = DesktopAdNetwork::Instance().State();
  const bool filled = !state.mrecs.empty();
  engine::Image* areaImage = nativeArea_ ? nativeArea_->GetComponent<engine::Image>() : nullptr;
  // Depends on the fill alone, not on `hidden`: the area's own picture stays while a full-screen
  // ad only hides the card.
  if (areaImage) areaImage->enabled(filled);
  const bool show = !hidden && filled;
  native_->SetActive(show);
  if (!show) return;
  // In the window's native area when one is registered: part of that window,
  // drawn and moved with it, under any window above it. Else where the SDK
  // was told, at the medium rectangle's size, over the screen.
  float x = 0, y = 0, w, h;
  auto* areaRect = nativeArea_ ? nativeArea_->GetComponent<engine::RectTransform>() : nullptr;
  if (areaRect) {
    if (native_->parent() != nativeArea_.get()) native_->SetParent(nativeArea_.get(), false);
    // The size is in the units of the window's canvas, not in pixels. With x and y left at 0 the
    // card covers the area exactly.
    w = areaRect->size().x;
    h = areaRect->size().y;
  } else {
    if (native_->parent() != gameObject()) native_->SetParent(gameObject(), false);
    const auto& rect = state.mrecs.front();
    w = static_cast<float>(MaxAdAdapter::Dp2Px(300));
    h = static_cast<float>(MaxAdAdapter::Dp2Px(250));
    x = static_cast<float>(MaxAdAdapter::Dp2Px(static_cast<int>(std::lround(rect.xDp))));
    // The SDK measures down from the top, Place up from the bottom. With a screen 1920 high, 2
    // pixels per dp and yDp 100: 1920 - 200 - 500 = 1220.
    y = engine::Screen::height() - static_cast<float>(MaxAdAdapter::Dp2Px(static_cast<int>(std::lround(rect.yDp)))) - h;
  }
  // An area without a size leaves nothing to lay out; the card is hidden and the next frame looks
  // again.
  if (w < 1 || h < 1) {
    native_->SetActive(false);
    return;
  }
  Place(native_.get(), x, y, w, h);
  auto place = [&](const char* path, float cx, float cy, float cw, float ch) {
    if (auto* t = native_->Find(path)) Place(t, cx, cy, cw, ch);
  };
  // An empty text means "keep the label's text, change only its size".
  auto set = [&](const char* path, const std::string& text, float size) {
    if (auto* t = native_->Find(path)) {
      auto* label = t->GetComponent<engine::Text>();
      if (!text.empty()) label->text(text);
      label->fontSize = size;
    }
  };
  auto align = [&](const char* path, engine::TextAnchor anchor) {
    if (auto* t = native_->Find(path)) t->GetComponent<engine::Text>()->alignment = anchor;
  };
  // Only a clearly wide area gets the strip: 800 x 200 does (800 > 400), 300 x 250 does not (300 <
  // 500).
  if (w > 2 * h) {
    // A strip: icon, title and pitch, the play button on the right.
    const float u = h / 170.0f;
    place("Tag", 10 * u, h - 36 * u, 50 * u, 26 * u);
    place("Icon", 44 * u, (h - 110 * u) / 2, 110 * u, 110 * u);
    // The title and the pitch take what is left between icon and button: from 176u for w - 410u
    // they end at w - 234u, 10u before the button at w - 224u.
    place("Title", 176 * u, h / 2 + 2 * u, w - 410 * u, 52 * u);
    place("Pitch", 176 * u, h / 2 - 46 * u, w - 410 * u, 40 * u);
    place("Play", w - 224 * u, (h - 84 * u) / 2, 200 * u, 84 * u);
    // The same card can change between the two shapes when the area changes, so both branches set
    // the alignment and every font size.
    align("Title", engine::TextAnchor::MiddleLeft);
    align("Pitch", engine::TextAnchor::MiddleLeft);
    set("Tag/Label", "", 18 * u);
    set("Title", "", 42 * u);
    set("Pitch", Localize("打破砖块赢取钻石"), 23 * u);
    set("Play/Label", Localize("立即游玩"), 32 * u);
    set("Icon/Life", "", 60 * u);
  } else {
    // The medium rectangle, laid out in its own 300 x 250 units.
    const float u = w / 300.0f;
    // u follows the width alone: a card 600 wide has u = 2. Heights count from the bottom, so the
    // tag's top edge is at 214 + 26 = 240 of the 250 units.
    place("Tag", 10 * u, 214 * u, 50 * u, 26 * u);
    place("Icon", 110 * u, 110 * u, 80 * u, 80 * u);
    place("Title", 10 * u, 74 * u, 280 * u, 36 * u);
    place("Pitch", 10 * u, 46 * u, 280 * u, 28 * u);
    place("Play", 60 * u, 8 * u, 180 * u, 36 * u);
    align("Title", engine::TextAnchor::MiddleCenter);
    align("Pitch", engine::TextAnchor::MiddleCenter);
    set("Tag/Label", "", 16 * u);
    set("Title", "", 30 * u);
    set("Pitch", Localize("打破砖块赢取钻石"), 18 * u);
    set("Play/Label", Localize("立即游玩"), 22 * u);
    set("Icon/Life", "", 44 * u);
  }
}
