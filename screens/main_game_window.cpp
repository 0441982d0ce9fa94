/*
 * Runs the in-game HUD and derives the play field's bounds from its layout. Loading hides the
 * optional parts, wires buttons and events, shows the panel of the current game mode and starts a
 * routine that, two frames later, measures the layout markers, sets the bounds and builds the map
 * if that is still to be done. After that, game events drive the refresh methods, which read the
 * managers afresh each time. A separate component forwards presses on the play field to the input
 * manager, and a press also ends the first level's aiming guide.
 */
#include "reward/red_envelope_manager.h"
#include "reward/red_packet_triggers.h"
#include "screens/reward_wiring.h"
#include "screens/main_game_window.h"

#include <algorithm>
#include <cmath>

#include "game/ball_manager.h"
#include "game/block_manager.h"
#include "game/bound_manager.h"
#include "game/brick_manager.h"
#include "game/draw_ray.h"
#include "game/game_input_manager.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "game/map_manager.h"
#include "game/props_item.h"
#include "game/props_type.h"
#include "game/score_manager.h"
#include "platform/application.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "screens/gold_windows.h"
#include "screens/local_language_localization_manager.h"
#include "screens/player_data_manager.h"
#include "screens/sound_manager.h"
#include "screens/image_manager.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// Set when a window loads, even if its template gave no control, so users of Instance() must still
// check mainGameCtrl.
MainGameWindow* g_instance = nullptr;

// UI markers live on a screen-space canvas; the play field is in the world of
// the main camera. Without a camera (bare tests) the settings' default camera
// stands in, so both directions agree with GameSetting's fallback bounds.
Vec2 ScreenToWorld(Vec2 screen) {
  if (engine::Camera* cam = engine::Camera::main()) return cam->ScreenToWorldPoint({screen.x, screen.y, 0}).xy();
  return GameSetting::DefaultCameraProvider().screenToWorld(screen);
}

Vec2 WorldToScreen(Vec2 world) {
  if (engine::Camera* cam = engine::Camera::main()) return cam->WorldToScreenPoint({world.x, world.y, 0}).xy();
  // Invert the default (affine) conversion from two probes.
  auto fn = GameSetting::DefaultCameraProvider().screenToWorld;
  // Works only while each axis is a scale plus an offset, with no rotation and no zero scale. If x
  // maps as 0.01 * s - 5, the probes give -5 and -4.99, and world 0 becomes 5 / 0.01 = 500.
  Vec2 o = fn({0, 0}), u = fn({1, 1});
  return {(world.x - o.x) / (u.x - o.x), (world.y - o.y) / (u.y - o.y)};
}

// Without a canvas the object's position is taken to be in screen coordinates already.
Vec2 ObjectScreen(engine::GameObject* go) {
  engine::Canvas* canvas = engine::Canvas::Of(go);
  Vec2 p = go->transform().position().xy();
  return canvas ? canvas->WorldToScreen(p) : p;
}

Vec2 ObjectWorld(engine::GameObject* go) { return ScreenToWorld(ObjectScreen(go)); }

// Places a UI object so that its pivot sits at `world`.
void PlaceAtWorld(engine::GameObject* go, Vec2 world) {
  engine::Canvas* canvas = engine::Canvas::Of(go);
  Vec2 screen = WorldToScreen(world);
  Vec2 p = canvas ? canvas->ScreenToWorld(screen) : screen;
  // Only x and y are replaced; z is kept so the object stays at its depth.
  Vec3 old = go->transform().position();
  go->transform().position({p.x, p.y, old.z});
}

// The clamp keeps the result between a and b even when f lies outside 0..1.
float Lerp01(float a, float b, float f) { return a + (b - a) * std::clamp(f, 0.0f, 1.0f); }

void ClickSound() {
  if (SoundManager* s = SoundManager::Instance()) s->PlayButtonClickSound();
}

// Windows are opened and closed through hooks held by BrickManager; with no hook installed the
// request is silently dropped.
void OpenByName(const std::string& name) {
  if (BrickManager::hooks().openWindow) BrickManager::hooks().openWindow(name);
}
void CloseByName(const std::string& name) {
  if (BrickManager::hooks().closeWindow) BrickManager::hooks().closeWindow(name);
}

void Show(engine::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}
void Show(engine::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

// Without a BrickManager the HUD behaves as in Normal mode.
GameMode Mode() { return BrickManager::Instance() ? BrickManager::Instance()->gameMode() : GameMode::Normal; }

}  // namespace

void MainGameCtrl::BindFields() {
  Bind("levelTitle", levelTitle);
  Bind("resetBtn", resetBtn);
  Bind("pauseBtn", pauseBtn);
  Bind("ballShopBtn", ballShopBtn);
  Bind("topBound", topBound);
  Bind("bottomBound", bottomBound);
  Bind("speedTips", speedTips);
  Bind("idlePlane", idlePlane);
  Bind("flyPlane", flyPlane);
  Bind("warningTipsImg", warningTipsImg);
  Bind("normalModelObj", normalModelObj);
  Bind("starProgressImg", starProgressImg);
  Bind("Star1", Star1);
  Bind("Star2", Star2);
  Bind("Star3", Star3);
  Bind("normalScore", normalScore);
  Bind("hundredModelObj", hundredModelObj);
  Bind("currScoreText", currScoreText);
  Bind("maxScoreText", maxScoreText);
  Bind("infiniteModelObj", infiniteModelObj);
  Bind("currRoundText", currRoundText);
  Bind("maxRoundText", maxRoundText);
  Bind("canvasScaler", canvasScaler);
  Bind("PropsList", PropsList);
  Bind("topPointTop", topPointTop);
  Bind("topPointBottom", topPointBottom);
  Bind("bottomPointBottom", bottomPointBottom);
  Bind("redPacketIconPos", redPacketIconPos);
  Bind("guideHandTips", guideHandTips);
  Bind("guideHandObj", guideHandObj);
  Bind("guideCircleObj", guideCircleObj);
  Bind("GuideHandTipsText", GuideHandTipsText);
  Bind("timeClockImg", timeClockImg);
  Bind("childMask", childMask);
  Bind("mainGameRedPacket", mainGameRedPacket);
}

MainGameWindow* MainGameWindow::Instance() { return g_instance; }

// Gives the zero vector when there is no window, control or clock image, which a caller cannot
// tell from a real position at the origin.
Vec2 MainGameWindow::GetTimeClockPos() {
  if (!g_instance || !g_instance->mainGameCtrl || !g_instance->mainGameCtrl->timeClockImg) return {};
  return ObjectWorld(g_instance->mainGameCtrl->timeClockImg);
}

void MainGameWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  mainGameCtrl = Ctrl<MainGameCtrl>();
  g_instance = this;
  MainGameCtrl* c = mainGameCtrl;
  if (!c) return;  // no template: nothing to show or measure

  // All three mode panels start hidden because the switch below turns on just the one that
  // matches.
  Show(c->normalModelObj, false);
  Show(c->hundredModelObj, false);
  Show(c->infiniteModelObj, false);
  Show(c->guideHandTips, false);

  Show(c->warningTipsImg, false);
  RefreshLevel();
  reward_wiring::InitRedPacket(c->mainGameRedPacket);
  std::weak_ptr<WindowBase> weak = weak_from_this();
  if (c->resetBtn)
    c->resetBtn->onClick.AddListener([] {
      ClickSound();
      if (BallManager* balls = BallManager::Instance()) balls->ResetAllBall();
    });
  if (c->pauseBtn)
    c->pauseBtn->onClick.AddListener([] {
      ClickSound();
      OpenByName("PauseWindow");
    });
  if (c->ballShopBtn)
    c->ballShopBtn->onClick.AddListener([] {
      ClickSound();
      OpenByName("BallShopWindow");
    });
  Show(c->speedTips, false);

  // Subscriptions are handed to the control through AutoRelease, which is why OnClose and Dispose
  // hold no unsubscribing code.
  c->AutoRelease(GameSetting::LevelChangeFEvent().Subscribe(this, &MainGameWindow::RefreshLevel));
  c->AutoRelease(GameSetting::AddSpeedFEvent().Subscribe(this, &MainGameWindow::ShowSpeedTips));
  c->AutoRelease(GameSetting::BallFlyStateChangeEvent().Subscribe(this, &MainGameWindow::RefreshFuncPlane));
  // The event reports only later changes, so the starting state has to be drawn by hand.
  RefreshFuncPlane();

  // The mode is read once here and decides which events are subscribed; a mode change after
  // loading would not switch the panel.
  switch (Mode()) {
    case GameMode::Normal:
      Show(c->normalModelObj, true);
      // RefreshStarState turns stars on but never off, so they must be hidden before its first
      // run.
      Show(c->Star1, false);
      Show(c->Star2, false);
      Show(c->Star3, false);
      RefreshStarState();
      c->AutoRelease(GameSetting::PlayerCurrLevelTotalScoreChange().Subscribe(this, &MainGameWindow::RefreshStarState));
      c->AutoRelease(GameSetting::MapPreviewWindowCloseEvent().Subscribe(this, &MainGameWindow::CheckGuideTips));
      break;
    case GameMode::Hundred:
      Show(c->hundredModelObj, true);
      if (c->currScoreText) c->currScoreText->text("0");
      if (c->maxScoreText) c->maxScoreText->text(std::to_string(PlayerDataManager::Instance().PlayerHundredMaxScore()));
      c->AutoRelease(GameSetting::PlayerCurrLevelTotalScoreChange().Subscribe(this, &MainGameWindow::RefreshScoreState));
      break;
    case GameMode::Infinite:
      Show(c->infiniteModelObj, true);
      if (c->currRoundText) c->currRoundText->text("0");
      if (c->maxRoundText) c->maxRoundText->text(std::to_string(PlayerDataManager::Instance().PlayerInfiniteMaxRound()));
      c->AutoRelease(GameSetting::BallShootRoundChangeEvent().Subscribe(this, &MainGameWindow::RefreshRoundState));
      break;
  }

  c->AutoRelease(GameSetting::BlockWarningEvent().Subscribe(this, &MainGameWindow::ShowWarningTips));
  BuildPropButtons();
  // The action holds a weak pointer, so it neither keeps the window alive nor touches it once it
  // is gone.
  c->AddUpdateAction([weak] {
    if (auto w = std::dynamic_pointer_cast<MainGameWindow>(weak.lock())) w->TutorialFollow();
  });
  // Started last: the routine places and may scale the props bar that was filled above.
  engine::StartRoutine(c, startCalcBoundSize());
}

void MainGameWindow::TutorialFollow() {
  MainGameCtrl* c = mainGameCtrl;
  if (!c || !c->guideHandTips || !c->guideHandTips->activeSelf()) return;
  // Copying the local position makes the circle follow the hand, since the guide's tweens move
  // only the hand and merely scale and turn the circle. The two coincide on screen only if they
  // share a parent space.
  if (c->guideCircleObj && c->guideHandObj)
    c->guideCircleObj->transform().localPosition(c->guideHandObj->transform().localPosition());
}

// The six prop buttons: the props bar is filled here, one PropsItem each, in
// the order of the prop types.
void MainGameWindow::BuildPropButtons() {
  MainGameCtrl* c = mainGameCtrl;
  // An existing PropsItem, hidden ones included, means the bar is already filled, so a second call
  // or a template with its own buttons adds nothing.
  if (!c->PropsList || c->PropsList->GetComponentInChildren<PropsItem>(true)) return;
  const float width = 150, gap = 18;
  // Centres the row on the bar's anchor. With six types the step is 168, so the first button sits
  // at -5 * 168 / 2 = -420 and the last at +420.
  const float start = -static_cast<float>(kAllPropsTypes.size() - 1) * (width + gap) / 2;
  int i = 0;
  for (PropsType type : kAllPropsTypes) {
    engine::GameObject* go = engine::GameObject::Create(PropsTypeName(type), c->PropsList);
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->sizeDelta({width, width});
    rt->anchoredPosition({start + i++ * (width + gap), 0});
    auto* bg = go->AddComponent<engine::Image>();
    bg->sprite = "UI/rounded";
    bg->color = {1.0f, 0.78f, 0.25f, 1};
    auto* btn = go->AddComponent<engine::Button>();
    btn->targetGraphic = bg;
    engine::GameObject* icon = engine::GameObject::Create("Icon", go);
    auto* irt = icon->AddComponent<engine::RectTransform>();
    irt->sizeDelta({width * 0.62f, width * 0.62f});
    irt->anchoredPosition({0, width * 0.1f});
    auto* iconImg = icon->AddComponent<engine::Image>();
    iconImg->sprite = ImageManager::PropSprite(type);
    iconImg->preserveAspect = true;
    // The icon and the label do not take pointer hits, so a press on them reaches the button's
    // background.
    iconImg->raycastTarget = false;
    engine::GameObject* label = engine::GameObject::Create("Label", go);
    auto* lrt = label->AddComponent<engine::RectTransform>();
    lrt->SetAnchors({0, 0}, {1, 1});
    // With the anchors stretched over the whole button, -12 leaves a margin of 6 units on each
    // side.
    lrt->sizeDelta({-12, -12});
    auto* text = label->AddComponent<engine::Text>();
    text->fontSize = 34;
    text->bold = true;
    text->alignment = engine::TextAnchor::LowerCenter;
    text->raycastTarget = false;
    text->color = {0.25f, 0.12f, 0.02f, 1};
    auto* item = go->AddComponent<PropsItem>();
    item->propsType = type;
    engine::Ref<engine::Text> t(text);
    engine::Ref<engine::Button> b(btn);
    // The free count and the piece text share one label, so whichever callback ran last decides
    // what is shown. The callbacks hold weak handles and do nothing once the widget is destroyed.
    item->freeCountText = [t](const std::string& s) {
      if (t) t->text(s);
    };
    item->pieceText = [t](const std::string& s) {
      if (t) t->text(s);
    };
    item->clickBtn = [b](bool on) {
      if (b) b->interactable(on);
    };
    engine::Ref<PropsItem> ref(item);
    btn->onClick.AddListener([ref] {
      if (ref) ref->OnClick();
    });
    // Must come after the type and the callbacks are set, because the refresh reports through
    // them.
    item->RefreshBtn();
  }
}

void MainGameWindow::OnClose() {
  WindowBase::OnClose();
  // The guide is stopped before the line is hidden, because its tween draws the line again on each
  // update.
  StopGuide();
  DrawRay::instance().HideLine();
}

void MainGameWindow::Dispose() {
  WindowBase::Dispose();
  // Completed rather than killed, so that the completion callback set in Flash still hides the
  // image.
  if (speedTipsAnim.IsActive()) speedTipsAnim.Complete();
  speedTipsAnim = {};
  if (guideTipsSequence.IsActive()) guideTipsSequence.Kill();
  // The check protects a newer window that has already taken over the instance when an older one
  // is disposed.
  if (g_instance == this) g_instance = nullptr;
}

void MainGameWindow::RefreshLevel() {
  if (mainGameCtrl && mainGameCtrl->levelTitle && BrickManager::Instance())
    mainGameCtrl->levelTitle->text(BrickManager::Instance()->GetCurrGameModeName());
}

void MainGameWindow::RefreshFuncPlane() {
  if (!mainGameCtrl) return;
  Show(mainGameCtrl->idlePlane, false);
  Show(mainGameCtrl->flyPlane, false);
  BallManager* balls = BallManager::Instance();
  // A missing BallManager counts as resting, which shows the idle plane.
  bool resting = !balls || balls->isBallFlyOver();
  Show(resting ? mainGameCtrl->idlePlane : mainGameCtrl->flyPlane, true);
}

void MainGameWindow::RefreshStarState() {
  MainGameCtrl* c = mainGameCtrl;
  if (!c) return;
  const int s = ScoreManager::Instance() ? ScoreManager::Instance()->GetCurrLevelScore() : 0;
  if (c->normalScore) c->normalScore->text(std::to_string(s));
  float fill = 0;
  const LevelData& level = LevelManager::Instance().levelData();
  // A level without layer data has no thresholds; the bar is then emptied and the stars are left
  // as they are.
  if (!level.layer1Data.empty()) {
    // The cast widens the first factor so the product is computed in 64 bits. A total of 1000
    // gives thresholds 50, 700 and 1000; a total of 10 gives 0, 7 and 10, as fractions are cut
    // off, so the first star is lit from the start.
    const long long total = static_cast<long long>(level.blockAllCount) * level.starMultiple;
    const long long t1 = static_cast<long long>(total * 0.05), t2 = static_cast<long long>(total * 0.7), t3 = total;
    // A zero threshold is reached by any score (0 / 0 must not decide it).
    auto frac = [s](long long t) { return t > 0 ? static_cast<float>(s) / static_cast<float>(t) : 1.0f; };
    // The tests are nested so that a score jumping past several thresholds at once lights every
    // star it has earned.
    if (s < t1) {
      fill = Lerp01(0, star1Progress, frac(t1));
    } else {
      Show(c->Star1, true);
      if (s < t2) {
        fill = Lerp01(star1Progress, star2Progress, frac(t2));
      } else {
        Show(c->Star2, true);
        if (s < t3) {
          fill = Lerp01(star2Progress, star3Progress, frac(t3));
        } else {
          Show(c->Star3, true);
          fill = 1;
        }
      }
    }
  }
  if (c->starProgressImg) c->starProgressImg->fillAmount(fill);
}

void MainGameWindow::RefreshScoreState() {
  if (mainGameCtrl && mainGameCtrl->currScoreText && ScoreManager::Instance())
    mainGameCtrl->currScoreText->text(std::to_string(ScoreManager::Instance()->GetCurrLevelScore()));
}

void MainGameWindow::RefreshRoundState() {
  if (!mainGameCtrl || !BlockManager::Instance()) return;
  // The round counter starts at zero, while the display starts at one.
  const int n = BlockManager::Instance()->currShootRound() + 1;
  if (mainGameCtrl->currRoundText) mainGameCtrl->currRoundText->text(std::to_string(n));
  // Only the label is raised when the stored record is beaten; this method does not save the new
  // record.
  if (PlayerDataManager::Instance().PlayerInfiniteMaxRound() < n && mainGameCtrl->maxRoundText)
    mainGameCtrl->maxRoundText->text(std::to_string(n));
}

// Shows `img` in `color`, fades its opacity to `alpha` and hides it when the
// loops are done; the tween dies with the image, and a late callback finds
// the image gone and does nothing.
engine::Tween MainGameWindow::Flash(engine::Image* image, engine::Color color, float alpha, float seconds, int loops,
                                    engine::LoopType loopType) {
  // The image must not be null: it is used at once here, and both callers check it first.
  engine::Ref<engine::Image> img(image);
  img->gameObject()->SetActive(true);
  img->color = color;
  return engine::DOTween::To([img] { return img ? img->alpha() : 0.0f; },
                             [img](float a) {
                               if (img) img->alpha(a);
                             },
                             alpha, seconds)
      .SetTarget(img->gameObject())
      .SetLoops(loops, loopType)
      .OnComplete([img] {
        if (img) img->gameObject()->SetActive(false);
      });
}

void MainGameWindow::ShowWarningTips() {
  if (!mainGameCtrl || !mainGameCtrl->warningTipsImg) return;
  // Five half-second passes between 0.3 and 0 take 2.5 seconds. The odd number matters: the last
  // pass ends at opacity 0, so hiding the image causes no visible jump.
  Flash(mainGameCtrl->warningTipsImg, {1, 0, 0, 0.3f}, 0.0f, 0.5f, 5, engine::LoopType::Yoyo);
}

void MainGameWindow::ShowSpeedTips() {
  if (!mainGameCtrl || !mainGameCtrl->speedTips) return;
  // A flash still running would write the same opacity and hide the image in the middle of the new
  // one. Its replacement takes 3 * 0.1 = 0.3 seconds.
  if (speedTipsAnim.IsActive()) speedTipsAnim.Kill();
  speedTipsAnim = Flash(mainGameCtrl->speedTips, {1, 1, 1, 0}, 1.0f, 0.1f, 3, engine::LoopType::Restart);
}

void MainGameWindow::CheckGuideTips() {
  MainGameCtrl* c = mainGameCtrl;
  if (!c || !c->guideHandTips) return;
  // The guide belongs to level 1 of Normal mode; elsewhere it is switched off in case it was left
  // visible.
  if (LevelManager::Instance().currLevel() != 1 || Mode() != GameMode::Normal) {
    c->guideHandTips->SetActive(false);
    return;
  }
  c->guideHandTips->SetActive(true);
  // The Chinese sentence is itself the lookup key, so editing it here breaks the link to its table
  // entry.
  if (c->GuideHandTipsText) c->GuideHandTipsText->text(LocalLanguageLocalizationManager::Localize("滑动屏幕瞄准，松开发射"));
  if (!c->guideHandObj || !c->guideCircleObj) return;
  // "Screen width" in the canvas's own units: the HUD root's width.
  float screenWidth = static_cast<float>(engine::Screen::width());
  // The pixel width above remains only as a fallback when the control has no RectTransform.
  if (auto* rt = c->GetComponent<engine::RectTransform>()) screenWidth = rt->rect().width;
  engine::Transform& hand = c->guideHandObj->transform();
  engine::Transform& circle = c->guideCircleObj->transform();
  circle.localScale({1.2f, 1.2f, 1.2f});
  // The start pose is set anew each time, because an earlier run may have stopped halfway. For a
  // width of 1080 the hand travels from -270 to +270.
  hand.localPosition({-0.25f * screenWidth, 0, hand.localPosition().z});
  circle.localRotation(0);

  // The old sequence moves the same objects, so it has to end before a new one is built.
  if (guideTipsSequence.IsActive()) guideTipsSequence.Kill();
  engine::Ref<engine::GameObject> handObj(c->guideHandObj);
  engine::Sequence seq = engine::DOTween::Sequence();
  if (c->GuideHandTipsText)
    seq.Append(engine::DOScale(c->GuideHandTipsText->transform(), 1.2f, 0.5f).SetLoops(-1, engine::LoopType::Yoyo));
  seq.Join(engine::DOScale(circle, 1.0f, 0.5f));
  // While the hand slides for 1.5 seconds, each update draws the aiming line from the ball's start
  // to the hand's place in the world, as if the player were dragging there. The joined rotation
  // turns the circle by half a turn in the same time.
  seq.Append(engine::DOLocalMoveX(hand, 0.25f * screenWidth, 1.5f).OnUpdate([handObj] {
    BallManager* balls = BallManager::Instance();
    if (!handObj || !balls) return;
    DrawRay::instance().DrawLine(balls->ballStartPos(), ObjectWorld(handObj.get()), false);
  }));
  seq.Join(engine::DOLocalRotate(circle, -180.0f, 1.5f, engine::RotateMode::FastBeyond360));
  seq.SetLoops(-1);
  seq.SetTarget(c->guideHandTips);
  guideTipsSequence = seq;

  // The guide can be shown again each time the map preview closes; the flag keeps the input
  // handler from being subscribed twice.
  if (!guideInputSubscribed_) {
    guideInputSubscribed_ = true;
    c->AutoRelease(GameInputManager::gameInputEvent().Subscribe(this, &MainGameWindow::OnInputEventHandle));
  }
}

void MainGameWindow::OnInputEventHandle(InputType inputType) {
  // Only the start of a press dismisses the guide; drags and releases are ignored.
  if (inputType != InputType::Down || !mainGameCtrl || !mainGameCtrl->guideHandTips) return;
  if (!mainGameCtrl->guideHandTips->activeSelf()) return;
  mainGameCtrl->guideHandTips->SetActive(false);
  StopGuide();
  DrawRay::instance().HideLine();
}

// Can be called when no guide is running, as OnClose does.
void MainGameWindow::StopGuide() {
  if (guideTipsSequence.IsActive()) guideTipsSequence.Kill();
  guideTipsSequence = {};
}

engine::Routine MainGameWindow::startCalcBoundSize() {
  // Two frame ends pass before anything is measured, and the canvases are then updated by force,
  // so the markers are read from a finished layout.
  co_await engine::WaitEndOfFrame();
  co_await engine::WaitEndOfFrame();
  MainGameCtrl* c = mainGameCtrl;
  // Leaving here also skips the map set-up, the lifting of the child mask and the closing of the
  // result windows below.
  if (!c || !c->topBound || !c->bottomBound) {
    engine::Log::Error("MainGameWindow: the layout markers topBound/bottomBound are missing; the play field keeps its bounds");
    co_return;
  }
  engine::Canvas::ForceUpdateCanvases();
  // Without a scaler the layout counts as fitted to width. Values from 0.1 to 0.8 match neither
  // case below, so the side bounds and markers stay as they are.
  const float m = c->canvasScaler ? c->canvasScaler->matchWidthOrHeight : 0.0f;
  if (m > 0.8f) {
    // Fitted to height (wide screens): the board takes 70 % of the half width.
    const float x = ScreenToWorld({static_cast<float>(engine::Screen::width()), 0}).x;
    // Mirroring one edge assumes a view centred on x = 0: a right screen edge at 10 gives bounds
    // of 7 and -7.
    GameSetting::SetRightBound(x * 0.7f);
    GameSetting::SetLeftBound(x * -0.7f);
  }
  // Read only now, so that the bounds just set above are the ones used.
  const float R = GameSetting::GetRightBound(), L = GameSetting::GetLeftBound();
  Vec2 top = ObjectWorld(c->topBound), bottom = ObjectWorld(c->bottomBound);
  float half = 0;
  if (std::fabs(m) < 0.1f) {
    // Fitted to width (tall screens): room for fourteen square cells.
    const float extra = (R - L) / 11.0f * 14.0f - (top.y - bottom.y);
    // If the field is 11 wide, a cell is 1 and the height wanted is 14. Markers 12 apart give
    // extra = 2, so each moves outwards by 1; a negative extra moves them inwards.
    half = extra * 0.5f;
    top.y += half;
    bottom.y -= half;
    PlaceAtWorld(c->topBound, top);
    PlaceAtWorld(c->bottomBound, bottom);
    if (extra > 1 && c->PropsList) {
      const float k = std::fabs(1 - 2 * (extra - 1));
      c->PropsList->transform().localScale({k, k, k});
    }
  }
  // Both bounds must be stored before the walls and the map are set up below, as the map takes its
  // rectangle from these settings.
  GameSetting::SetTopBound(top.y);
  GameSetting::SetBottomBound(bottom.y);

  // The lower top marker shifts as far as the top bound did, and must do so before the title is
  // centred between the two top markers. half is 0 when the layout is not fitted to width.
  if (c->topPointBottom) {
    Vec2 p = ObjectWorld(c->topPointBottom);
    PlaceAtWorld(c->topPointBottom, {p.x, p.y + half});
  }
  if (c->levelTitle && c->topPointTop && c->topPointBottom)
    PlaceAtWorld(c->levelTitle->gameObject(),
                 {0, (ObjectWorld(c->topPointTop).y + ObjectWorld(c->topPointBottom).y) * 0.5f});
  // bottom already includes the shift, so the bar lands midway between the lowest marker and the
  // final edge of the field.
  if (c->PropsList && c->bottomPointBottom)
    PlaceAtWorld(c->PropsList, {0, (ObjectWorld(c->bottomPointBottom).y + bottom.y) * 0.5f});

  BrickManager* director = BrickManager::Instance();
  // The flag lives on the director, not on the window, so a HUD loaded again does not rebuild a
  // map that is already set up.
  if (director && !director->mapInitOver) {
    if (BoundManager* walls = BoundManager::Instance()) walls->Init();
    MapManager::Instance().Init({GameSetting::GetLeftBound(), GameSetting::GetRightBound(), GameSetting::GetTopBound(),
                                 GameSetting::GetBottomBound()});
    director->mapInitOver = true;
  }
  // Done after the layout has been adjusted, not at load time.
  if (RedEnvelopeManager* economy = RedEnvelopeManager::Instance()) economy->SetIconPosition(c->redPacketIconPos);
  // The mask and the result windows of the last game go away only now, when the board is ready
  // behind them.
  Show(c->childMask, false);
  CloseByName("GameWinWindow");
  CloseByName("GameLoseWindow");
  boundsMeasured_ = true;
}

// ------------------------------------------------------------ play-field input

void PlayFieldInput::OnPointerDown(engine::PointerEventData& e) {
  pressed_ = true;
  last_ = e.position;
  if (GameInputManager* input = GameInputManager::Instance()) input->OnPointerDown(e.position);
}

void PlayFieldInput::OnPointerUp(engine::PointerEventData& e) {
  // A release without a matching press is ignored, which includes one arriving after OnDisable has
  // already ended the gesture.
  if (!pressed_) return;
  pressed_ = false;
  if (GameInputManager* input = GameInputManager::Instance()) input->OnPointerUp(e.position);
}

void PlayFieldInput::Update() {
  if (!pressed_) return;
  engine::EventSystem& es = engine::EventSystem::Current();
  // When the pointer's position is unknown, the last known one is used again, so a drag is still
  // reported on each update while pressed.
  if (es.pointerKnown()) last_ = es.pointerPosition();
  if (GameInputManager* input = GameInputManager::Instance()) input->OnDrag(last_);
}

void PlayFieldInput::OnDisable() {
  // A gesture cut off by the HUD closing must not leave the input pressed.
  if (!pressed_) return;
  pressed_ = false;
  // No pointer event is available here, so the release is reported at the last position seen.
  if (GameInputManager* input = GameInputManager::Instance()) input->OnPointerUp(last_);
}

// Has to run before a template that names these components is built. The two checks below make a
// repeated call skip types that are already registered.
void RegisterMainGameWindow() {
  orvia::uiframework::RegisterUIFrameworkComponents();
  RegisterRewardComponents();  // the red-packet area and badges in the template
  if (!engine::Templates::IsComponentRegistered("MainGameCtrl"))
    orvia::uiframework::UICtrlBase::Register<MainGameCtrl>("MainGameCtrl");
  // PlayFieldInput takes no settings from the template, hence the empty reader.
  if (!engine::Templates::IsComponentRegistered("PlayFieldInput"))
    engine::Templates::RegisterComponent<PlayFieldInput>("PlayFieldInput", [](PlayFieldInput&, engine::PropertyReader&) {});
  RegisterGoldWidgets();  // the gold display and the bubble on the HUD
}
