/*
 * Runs the pause, second-chance, win and lose windows of a level and connects them to the game.
 * The windows act on the game mainly through the hooks of one shared EndFlowGame, which
 * UseGameManagers fills with lookups of the live managers. Each window fills its labels and hooks
 * its buttons in OnLoadSuccess, and its OnClose does the work that must happen whichever way it
 * closes. LoseChanceWindow leads either to a revived round or to GameLoseWindow.
 * RegisterEndFlowWindows has to run before a window is opened, since it registers the controllers
 * and fills the hooks.
 */
#include "screens/end_windows.h"

#include <cmath>
#include <exception>

#include "config/config_manager.h"
#include "config/game_config.h"
#include "game/ball_manager.h"
#include "game/block_manager.h"
#include "game/brick_manager.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "game/score_manager.h"
#include "platform/engine.h"
#include "platform/game_plugin.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/tween.h"
#include "reward/brick_ad_manager.h"
#include "screens/language_localization_manager.h"
#include "screens/local_language_localization_manager.h"
#include "screens/player_data_manager.h"
#include "screens/sound_manager.h"

using orvia::uiframework::EWindowPriority;
using orvia::uiframework::GameUIManager;
using orvia::uiframework::WindowBase;

namespace {

// The reference stays valid after a window is destroyed, because it points at a function-local
// static. Handlers rely on this when they go on calling hooks after closing their own window.
EndFlowGame& Game() { return EndFlowGame::Get(); }

// Runs a hook for its effect only: an empty hook is skipped instead of throwing
// std::bad_function_call, and any result is dropped. Hooks whose value matters are therefore
// tested at the place of use, with a fallback there.
template <class F, class... A>
void Call(const F& f, A&&... args) {
  if (f) f(std::forward<A>(args)...);
}

// A button handler that reaches the window only while it still exists: a
// closing panel outlives its window during the close animation.
template <class W>
std::function<void()> Handler(WindowBase* window, void (W::*method)()) {
  // A shared pointer here would form a cycle if the window owns the button's panel, so only a weak
  // one is captured. The window must already be owned by a shared_ptr when this runs; otherwise
  // the weak pointer is empty and clicks do nothing.
  std::weak_ptr<WindowBase> weak = window->weak_from_this();
  return [weak, method] {
    // The locked pointer lives until the method returns, so a handler may close its own window and
    // still finish on a valid object.
    if (auto w = std::dynamic_pointer_cast<W>(weak.lock())) (w.get()->*method)();
  };
}

// A button missing from the controller is skipped, so one template may leave out a button that
// another has.
template <class W>
void Hook(engine::Button* button, WindowBase* window, void (W::*method)()) {
  if (button) button->onClick.AddListener(Handler(window, method));
}

void SetText(engine::Text* text, const std::string& value) {
  if (text) text->text(value);
}

void SetActive(engine::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

// Requests no ad while a red envelope is showing. An unset isShowingRedEnvelope hook counts as
// "not showing", so the request goes ahead.
void ShowNativeAd(engine::RectTransform* area, const std::string& key, engine::Canvas* surface) {
  EndFlowGame& g = Game();
  if (g.isShowingRedEnvelope && g.isShowingRedEnvelope()) return;
  Call(g.showNative, area, key, surface);
}

// Leaving a window for the level selection: the window goes first, then the game.
template <class W>
void CloseThenGoHome() {
  GameUIManager::GetInstance()->CloseUI<W>();
  Call(Game().endGame);
  Call(Game().openChoseLevel);
}

// The closing steps of the win and lose windows must never stop the close.
template <class F>
void Swallow(F&& f) {
  // Catches everything, including exceptions not derived from std::exception, and reports nothing.
  // Only steps whose failure may be ignored belong in here.
  try {
    f();
  } catch (...) {
  }
}

// The win and lose windows' last steps when they close.
void FinishEndWindow() {
  // Each step has its own Swallow, so a failure while hiding the ad does not skip the checkLevelCp
  // call.
  Swallow([] { Call(Game().hideNative); });
  Swallow([] { Call(Game().checkLevelCp); });
}

}  // namespace

// ---- EndFlowGame ---------------------------------------------------------

EndFlowGame& EndFlowGame::Get() {
  static EndFlowGame game;
  return game;
}

// Overwrites the hooks assigned below on every call, so a caller that wants its own version of one
// must set it afterwards. The lambdas look their manager up when called, not now, so managers
// behind Instance() pointers may be created or replaced later. While such a manager is absent,
// actions do nothing and queries give a neutral value: 0, false, an empty string or
// GameMode::Normal.
void EndFlowGame::UseGameManagers() {
  EndFlowGame& g = Get();
  // Wraps a BrickManager action in a callable that takes no arguments and does nothing while there
  // is no instance.
  auto director = [](auto fn) {
    return [fn] {
      if (BrickManager* d = BrickManager::Instance()) fn(*d);
    };
  };
  g.endGame = director([](BrickManager& d) { d.EndGame(); });
  g.startGame = director([](BrickManager& d) { d.StartGame(); });
  g.openChoseLevel = director([](BrickManager& d) { d.OpenChoseLevel(); });
  g.checkLevelCp = director([](BrickManager& d) { d.CheckLevelCp(); });
  g.startLevel = [](int level) {
    if (BrickManager* d = BrickManager::Instance()) d->StartLevel(level);
  };
  g.currGameModeName = [] {
    BrickManager* d = BrickManager::Instance();
    return d ? d->GetCurrGameModeName() : std::string();
  };
  g.gameMode = [] {
    BrickManager* d = BrickManager::Instance();
    return d ? d->gameMode() : GameMode::Normal;
  };
  g.setGameStart = [](bool on) {
    if (BrickManager* d = BrickManager::Instance()) d->isGameStart(on);
  };
  g.currLevel = [] { return LevelManager::Instance().currLevel(); };
  g.pauseAllBall = [](bool pause) {
    if (BallManager* b = BallManager::Instance()) b->PauseAllBall(pause);
  };
  g.subOneRowAllLife = [](int row) {
    if (BlockManager* b = BlockManager::Instance()) b->SubOneRowAllLife(row);
  };
  g.addOneNullRow = [](int row) {
    if (BlockManager* b = BlockManager::Instance()) b->AddOneNullRow(row);
  };
  g.drawMap = [](bool withProps) {
    if (BlockManager* b = BlockManager::Instance()) b->DrawMap(withProps);
  };
  g.checkGameOver = [](bool beforeMove) {
    if (BlockManager* b = BlockManager::Instance()) b->CheckGameOver(beforeMove);
  };
  g.currShootRound = [] {
    BlockManager* b = BlockManager::Instance();
    return b ? b->currShootRound() : 0;
  };
  // Without a BlockManager the board counts as not cleared, which makes the lose window's Hundred
  // mode give the "all balls fired" reason.
  g.boardCleared = [] {
    BlockManager* b = BlockManager::Instance();
    return b && b->CheckGameWin();
  };
  g.levelBack = [] {
    if (ScoreManager* s = ScoreManager::Instance()) s->LevelBack();
  };
  g.reRound = [] {
    if (ScoreManager* s = ScoreManager::Instance()) s->ReRound();
  };
  g.levelScore = [] {
    ScoreManager* s = ScoreManager::Instance();
    return s ? s->GetCurrLevelScore() : 0;
  };
  g.levelStarCount = [] {
    ScoreManager* s = ScoreManager::Instance();
    return s ? s->currLevelStarCount() : 0;
  };
  g.playSound = [](const std::string& name) {
    if (SoundManager* s = SoundManager::Instance()) s->PlaySound(name, 1.0f);
  };
  g.clickSound = [] {
    if (SoundManager* s = SoundManager::Instance()) s->PlayButtonClickSound();
  };
  g.localize = [](const std::string& key) { return LocalLanguageLocalizationManager::Localize(key); };
  // This is a copy of the hook, so replacing g.localize later leaves the widgets on the old lookup
  // until endFlowWidgetText is assigned too.
  endFlowWidgetText = g.localize;

  // The widgets know nothing of the managers; these callbacks are their only source for the stars
  // gained and the level state. Without a ScoreManager they report no stars and no new level.
  StarReward::starsGained = [] {
    ScoreManager* s = ScoreManager::Instance();
    return s ? s->currLevelStarAdd() : 0;
  };
  LevelProgressPlane::source().playerMaxLevel = [] { return PlayerDataManager::Instance().PlayerMaxLevel(); };
  LevelProgressPlane::source().newBreakLevel = [] {
    ScoreManager* s = ScoreManager::Instance();
    return s && s->isPlayerNewBreakLevel;
  };

  BrickADManager::Hooks& ads = BrickADManager::Instance().hooks;
  ads.showTips = [](const std::string& text) { GameSetting::ShowTips(text); };
  ads.localize = [](const std::string& key) { return orvia::LanguageLocalizationManager::Localize(key); };
}

// ---- PauseWindow ---------------------------------------------------------

void PauseCtrl::BindFields() {
  // Bind is given the string, not the C++ name, so renaming a member does not change its key. Note
  // the capital S in SoundSwitchText and SoundSlider.
  Bind("musicSwitchBtn", musicSwitchBtn);
  Bind("musicSwitchText", musicSwitchText);
  Bind("soundSwitchBtn", soundSwitchBtn);
  Bind("SoundSwitchText", SoundSwitchText);
  Bind("mainBtn", mainBtn);
  Bind("restartBtn", restartBtn);
  Bind("goonBtn", goonBtn);
  Bind("closeBtn", closeBtn);
  Bind("SoundSlider", SoundSlider);
}

void PauseWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  // Comes before the controller check, so the balls stop even if the panel has no controller.
  // OnClose undoes it.
  Call(Game().pauseAllBall, true);
  auto* ctrl = Ctrl<PauseCtrl>();
  if (!ctrl) return;
  SetActive(ctrl->SoundSlider, false);
  RefreshLabels();
  Hook(ctrl->musicSwitchBtn, this, &PauseWindow::OnMusicSwitch);
  Hook(ctrl->soundSwitchBtn, this, &PauseWindow::OnSoundSwitch);
  Hook(ctrl->restartBtn, this, &PauseWindow::OnRestart);
  Hook(ctrl->mainBtn, this, &PauseWindow::OnMain);
  Hook(ctrl->goonBtn, this, &PauseWindow::OnGoOn);
  // The close button does the same as "go on": it only closes the window, and OnClose lets the
  // balls move again.
  Hook(ctrl->closeBtn, this, &PauseWindow::OnGoOn);
}

void PauseWindow::RefreshLabels() {
  auto* ctrl = Ctrl<PauseCtrl>();
  if (!ctrl) return;
  const EndFlowGame& g = Game();
  // The flag says "muted" while the label says "on", so the two are opposite: muted true gives
  // 音乐：关, muted false gives 音乐：开, each part localized on its own.
  auto label = [&g](const std::string& key, bool muted) {
    return g.Localize(key) + "：" + g.Localize(muted ? "关" : "开");
  };
  SetText(ctrl->musicSwitchText, label("音乐", GameSetting::IsMusicMute()));
  SetText(ctrl->SoundSwitchText, label("音效", GameSetting::IsSoundMute()));
}

void PauseWindow::OnMusicSwitch() {
  Game().Click();
  // The getter and the setter share one name; the inner call reads the flag and the outer one
  // stores its opposite. The labels are then read back from GameSetting, so they show what was
  // stored.
  GameSetting::IsMusicMute(!GameSetting::IsMusicMute());
  RefreshLabels();
}

void PauseWindow::OnSoundSwitch() {
  Game().Click();
  GameSetting::IsSoundMute(!GameSetting::IsSoundMute());
  RefreshLabels();
}

void PauseWindow::OnRestart() {
  Game().Click();
  // The window is closed before the running game is ended and a new one started. The win and lose
  // windows need no endGame on restart, because they already called it when they loaded.
  GameUIManager::GetInstance()->CloseUI<PauseWindow>();
  Call(Game().endGame);
  Call(Game().startGame);
}

void PauseWindow::OnMain() {
  Game().Click();
  CloseThenGoHome<PauseWindow>();
}

void PauseWindow::OnGoOn() {
  Game().Click();
  GameUIManager::GetInstance()->CloseUI<PauseWindow>();
}

void PauseWindow::OnClose() {
  WindowBase::OnClose();
  // Done here and not in the button handlers, so the balls are released on every path that closes
  // the window, including a close by class name.
  Call(Game().pauseAllBall, false);
}

// ---- LoseChanceWindow ----------------------------------------------------

void LoseChanceCtrl::BindFields() {
  Bind("timerBgImg", timerBgImg);
  Bind("timerFillImg", timerFillImg);
  Bind("timerText", timerText);
  Bind("threeRowPiece", threeRowPiece);
  Bind("threeRowBtn", threeRowBtn);
  Bind("freeRebornBtn", freeRebornBtn);
  Bind("closeBtn", closeBtn);
}

void LoseChanceWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  // The countdown starts from the full timeCount each time the window loads; Tick lowers it.
  timer = static_cast<float>(timeCount);
  rotateTimer = 0;
  auto* ctrl = Ctrl<LoseChanceCtrl>();
  if (!ctrl) return;
  // The label shows the same constant that OnThreeRow passes to BuySth, so the price shown and the
  // price charged cannot drift apart.
  SetText(ctrl->threeRowPiece, std::to_string(GameSetting::PropsSubThreeRow));
  // The offer's buttons play no click sound.
  Hook(ctrl->threeRowBtn, this, &LoseChanceWindow::OnThreeRow);
  Hook(ctrl->freeRebornBtn, this, &LoseChanceWindow::OnFreeReborn);
  Hook(ctrl->closeBtn, this, &LoseChanceWindow::AutoClose);
  // The update action is stored in the controller, which may outlive the window while closing, so
  // it takes the same weak route as the button handlers.
  std::weak_ptr<WindowBase> weak = weak_from_this();
  ctrl->AddUpdateAction([weak] {
    if (auto w = std::dynamic_pointer_cast<LoseChanceWindow>(weak.lock())) w->Tick(engine::Time::deltaTime());
  });
}

// Advances the countdown by one frame. The text rounds up and the fill is a fraction: with
// timeCount 10 and 2.5 seconds left it shows "3" and a fill of 0.25. The fill is clamped at 0 for
// the last frame, and a timeCount of 0 avoids the division. The offer ends only when the timer
// drops below zero, not at exactly zero.
void LoseChanceWindow::Tick(float dt) {
  if (closed_) return;
  timer -= dt;
  rotateTimer += dt * roateSpeed;
  if (auto* ctrl = Ctrl<LoseChanceCtrl>()) {
    SetText(ctrl->timerText, std::to_string(static_cast<int>(std::ceil(timer))));
    if (ctrl->timerBgImg) ctrl->timerBgImg->transform().localRotation(rotateTimer);
    if (ctrl->timerFillImg) ctrl->timerFillImg->fillAmount(timeCount > 0 ? std::max(0.0f, timer) / timeCount : 0.0f);
  }
  if (timer < 0) AutoClose();
}

void LoseChanceWindow::CloseSelf() {
  // Set before CloseUI, so a tick, a click or a finished video that arrives while the window is
  // closing finds the offer already over.
  closed_ = true;
  // Keeps this object alive until the handler that closed it has returned.
  auto keep = shared_from_this();
  GameUIManager::GetInstance()->CloseUI<LoseChanceWindow>();
}

// Declines the offer, whether by the close button or by the countdown. The closed_ test makes sure
// the two together open only one game-over window.
void LoseChanceWindow::AutoClose() {
  if (closed_) return;
  CloseSelf();
  GameUIManager::GetInstance()->OpenUI<GameLoseWindow>();
}

void LoseChanceWindow::OnThreeRow() {
  if (closed_) return;
  // If the purchase fails, the offer stays open and the countdown keeps running, so the player can
  // still choose the video.
  if (!PlayerDataManager::Instance().BuySth(GameSetting::PropsSubThreeRow)) return;
  EndFlowGame& g = Game();
  // Everything after the purchase follows a fixed order: the level is set back, the offer closes,
  // the three rows -1, -2 and -3 are each hit once, and the game is marked as started before the
  // game-over check looks at the changed board.
  Call(g.levelBack);
  CloseSelf();
  for (int row : {-1, -2, -3}) Call(g.subOneRowAllLife, row);
  Call(g.setGameStart, true);
  Call(g.checkGameOver, true);
}

void LoseChanceWindow::OnFreeReborn() {
  if (closed_) return;
  std::weak_ptr<WindowBase> weak = weak_from_this();
  BrickADManager::Instance().ShowRewardVideo(kVideoPosition, [weak] {
    // A video that ends after the countdown closed the offer revives nothing:
    // the game-over window is already up.
    auto w = std::dynamic_pointer_cast<LoseChanceWindow>(weak.lock());
    if (!w || w->closed_) return;
    EndFlowGame& g = Game();
    // Same frame as the paid revival, but it adds rows: three calls, each with -1, then one
    // drawMap once all of them are in, and reRound last. w stays locked through the whole
    // callback, so it is still valid after CloseSelf.
    Call(g.levelBack);
    w->CloseSelf();
    for (int i = 0; i < 3; ++i) Call(g.addOneNullRow, -1);
    Call(g.drawMap, true);
    Call(g.setGameStart, true);
    Call(g.checkGameOver, true);
    Call(g.reRound);
  });
}

void LoseChanceWindow::OnClose() {
  // CloseSelf has already set this on the window's own paths; here it also covers a close from
  // outside, such as CloseEndFlowWindow, after which a late video must not revive the game.
  closed_ = true;
  WindowBase::OnClose();
}

// ---- GameWinWindow -------------------------------------------------------

void GameWinCtrl::BindFields() {
  Bind("nextLevelBtn", nextLevelBtn);
  Bind("backHomeBtn", backHomeBtn);
  Bind("retryBtn", retryBtn);
  Bind("levelText", levelText);
  Bind("star1Img", star1Img);
  Bind("star2Img", star2Img);
  Bind("star3Img", star3Img);
  Bind("star1Effect", star1Effect);
  Bind("star2Effect", star2Effect);
  Bind("star3Effect", star3Effect);
  Bind("adRect", adRect);
  Bind("scoreText", scoreText);
  Bind("starReward", starReward);
  Bind("levelProgressPlane", levelProgressPlane);
  Bind("diamondPlane", diamondPlane);
  Bind("childCanvas", childCanvas);
}

// Remembers across sessions that the comment prompt has been shown. A missing key reads as 0,
// meaning not yet shown.
bool GameWinWindow::isShowComment() { return engine::PlayerPrefs::GetInt(kShowCommentKey, 0) == 1; }
void GameWinWindow::isShowComment(bool value) { engine::PlayerPrefs::SetInt(kShowCommentKey, value ? 1 : 0); }

void GameWinWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  EndFlowGame& g = Game();
  Call(g.playSound, SoundManager::win);
  Call(g.endGame);
  auto* ctrl = Ctrl<GameWinCtrl>();
  if (!ctrl) return;
  if (ctrl->childCanvas) {
    ctrl->childCanvas->overrideSorting = true;
    ctrl->childCanvas->sortingLayer = static_cast<int>(EWindowPriority::UILayer20);
  }
  SetText(ctrl->levelText, g.currGameModeName ? g.currGameModeName() : std::string());
  // Hooked before the try block, so if a later step throws, the error is logged and the player can
  // still leave the window.
  Hook(ctrl->nextLevelBtn, this, &GameWinWindow::OnNextLevel);
  Hook(ctrl->backHomeBtn, this, &GameWinWindow::OnBackHome);
  Hook(ctrl->retryBtn, this, &GameWinWindow::OnRetry);
  try {
    const int stars = g.levelStarCount ? g.levelStarCount() : 0;
    ShowStars(*ctrl, stars);
    SetText(ctrl->scoreText, std::to_string(g.levelScore ? g.levelScore() : 0));
    // The star bar starts filling once the stars are shown.
    if (ctrl->starReward) ctrl->starReward->RefreshPlayerStar(static_cast<float>(stars) * startShowInterval);
    ShowNativeAd(ctrl->adRect, "GameWin", ctrl->childCanvas);
    if (ctrl->levelProgressPlane) ctrl->levelProgressPlane->Init(ctrl->diamondPlane);
    const int level = g.CurrLevel();
    BrickManager::Params params{{"level_number", std::to_string(level)}, {"star_number", std::to_string(stars)}};
    BrickManager::trackMLP(MLPKEY::mlp_game_finish, false, &params);
    // The prompt appears at most once, on the first win at or above the configured level. The flag
    // is stored after the call, so a prompt that throws is tried again on a later win.
    if (!isShowComment() && level >= GameConfigHelper::GetConfig<BrickConfig>()->showCommentLevel) {
      if (g.commentPrompt)
        g.commentPrompt->showCommentPrompt();
      else
        GamePlugin::showCommentPrompt();
      isShowComment(true);
    }
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}

void GameWinWindow::ShowStars(GameWinCtrl& ctrl, int count) {
  engine::GameObject* images[] = {ctrl.star1Img, ctrl.star2Img, ctrl.star3Img};
  engine::GameObject* effects[] = {ctrl.star1Effect, ctrl.star2Effect, ctrl.star3Effect};
  // All three stars are hidden first, whatever state the template left them in; the earned ones
  // come back one by one.
  for (int k = 0; k < 3; ++k) {
    SetActive(images[k], false);
    SetActive(effects[k], false);
  }
  // Star k appears after k intervals, so two stars show at 1 and 2 intervals, and the bar, delayed
  // by 2 intervals, starts with the last one. The cap of 3 keeps the index inside the arrays; a
  // count of 0 schedules nothing. The callbacks hold Refs and test them, because the panel may be
  // gone when they fire.
  for (int k = 1; k <= std::min(count, 3); ++k) {
    engine::Ref<engine::GameObject> image = images[k - 1];
    engine::Ref<engine::GameObject> effect = effects[k - 1];
    engine::DOTween::DelayedCall(
        static_cast<float>(k) * startShowInterval,
        [image, effect] {
          if (image) image->SetActive(true);
          if (effect) effect->SetActive(true);
        },
        true)
        .SetTarget(engine::Ref<engine::Object>(ctrl.gameObject()));
  }
}

void GameWinWindow::OnNextLevel() {
  Game().Click();
  // The next number is worked out before startLevel runs, since starting a level may change the
  // current one.
  Call(Game().startLevel, Game().CurrLevel() + 1);
  GameUIManager::GetInstance()->CloseUI<GameWinWindow>();
}

void GameWinWindow::OnBackHome() {
  Game().Click();
  // This runs the endGame hook a second time after the call in OnLoadSuccess, so that hook has to
  // tolerate being repeated.
  CloseThenGoHome<GameWinWindow>();
}

void GameWinWindow::OnRetry() {
  Game().Click();
  Call(Game().startGame);
  GameUIManager::GetInstance()->CloseUI<GameWinWindow>();
}

void GameWinWindow::OnClose() {
  isClose = true;
  // The controller is fetched before the base OnClose runs. If the star bar has not reached
  // FinishReward, DoGetRewardAnim is called now rather than left to the bar's own updates; a bar
  // still in NoReward gets the call as well.
  auto* ctrl = Ctrl<GameWinCtrl>();
  Swallow([ctrl] {
    if (ctrl && ctrl->starReward && !ctrl->starReward->isPlayerOverAnim()) ctrl->starReward->DoGetRewardAnim();
  });
  FinishEndWindow();
  WindowBase::OnClose();
}

// ---- GameLoseWindow ------------------------------------------------------

void GameLoseCtrl::BindFields() {
  Bind("restartLevelBtn", restartLevelBtn);
  Bind("backHomeBtn", backHomeBtn);
  Bind("levelText", levelText);
  Bind("adRect", adRect);
  Bind("scoreText", scoreText);
  Bind("normalModelObj", normalModelObj);
  Bind("otherModelObj", otherModelObj);
  Bind("otherModelCurrScore", otherModelCurrScore);
  Bind("otherModelMaxScore", otherModelMaxScore);
  Bind("otherModelCurrTitle", otherModelCurrTitle);
  Bind("otherModelMaxTitle", otherModelMaxTitle);
  Bind("otherModelReason", otherModelReason);
  Bind("starReward", starReward);
}

void GameLoseWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  EndFlowGame& g = Game();
  Call(g.endGame);
  auto* ctrl = Ctrl<GameLoseCtrl>();
  if (!ctrl) return;
  // Both panels start hidden and the switch shows the one for the mode, so they never appear
  // together.
  SetActive(ctrl->normalModelObj, false);
  SetActive(ctrl->otherModelObj, false);
  Hook(ctrl->restartLevelBtn, this, &GameLoseWindow::OnRestart);
  Hook(ctrl->backHomeBtn, this, &GameLoseWindow::OnBackHome);
  SetText(ctrl->levelText, g.currGameModeName ? g.currGameModeName() : std::string());
  try {
    const int score = g.levelScore ? g.levelScore() : 0;
    PlayerDataManager& player = PlayerDataManager::Instance();
    // Every report says "Normal"; the second key tells the modes apart.
    BrickManager::Params params{{"model", "Normal"}};
    switch (g.Mode()) {
      case GameMode::Normal:
        Call(g.playSound, SoundManager::lose);
        SetActive(ctrl->normalModelObj, true);
        SetText(ctrl->scoreText, std::to_string(score));
        // No delay here, unlike in the win window: there are no stars to wait for.
        if (ctrl->starReward) ctrl->starReward->RefreshPlayerStar(0);
        params["level_number"] = std::to_string(g.CurrLevel());
        break;
      case GameMode::Hundred:
        Call(g.playSound, SoundManager::win);
        SetActive(ctrl->otherModelObj, true);
        SetText(ctrl->otherModelCurrScore, std::to_string(score));
        SetText(ctrl->otherModelMaxScore, std::to_string(player.PlayerHundredMaxScore()));
        SetText(ctrl->otherModelCurrTitle, g.Localize("本局得分"));
        SetText(ctrl->otherModelMaxTitle, g.Localize("最高得分"));
        // Hundred mode ends in one of two ways, and only the board tells them apart: cleared means
        // all bricks were broken, otherwise the balls ran out.
        SetText(ctrl->otherModelReason, g.Localize(g.boardCleared && g.boardCleared() ? "所有砖块都被击碎了！"
                                                                                      : "100个球已全部发射完毕"));
        params["score"] = std::to_string(score);
        break;
      case GameMode::Infinite: {
        Call(g.playSound, SoundManager::win);
        SetActive(ctrl->otherModelObj, true);
        // The displayed and reported round is one more than the hook's count: a count of 4 gives
        // 5, and an unset hook gives 1. The best round below is shown as stored, with nothing
        // added.
        const int round = (g.currShootRound ? g.currShootRound() : 0) + 1;
        SetText(ctrl->otherModelCurrScore, std::to_string(round));
        SetText(ctrl->otherModelMaxScore, std::to_string(player.PlayerInfiniteMaxRound()));
        SetText(ctrl->otherModelCurrTitle, g.Localize("本局回合"));
        SetText(ctrl->otherModelMaxTitle, g.Localize("最多回合"));
        SetText(ctrl->otherModelReason, g.Localize("砖块到达了底线"));
        params["Round"] = std::to_string(round);
        break;
      }
    }
    BrickManager::trackMLP(MLPKEY::mlp_game_over, false, &params);
    ShowNativeAd(ctrl->adRect, "GameLose", ctrl->gameObject()->GetComponent<engine::Canvas>());
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}

void GameLoseWindow::OnRestart() {
  Game().Click();
  Call(Game().startGame);
  GameUIManager::GetInstance()->CloseUI<GameLoseWindow>();
}

void GameLoseWindow::OnBackHome() {
  Game().Click();
  CloseThenGoHome<GameLoseWindow>();
}

void GameLoseWindow::OnClose() {
  isClose = true;
  FinishEndWindow();
  WindowBase::OnClose();
}

// ---- registration --------------------------------------------------------

void RegisterEndFlowWindows() {
  using orvia::uiframework::UICtrlBase;
  orvia::uiframework::RegisterUIFrameworkComponents();
  RegisterEndFlowWidgets();
  // Each controller is registered only if its name is still free, so calling this function again
  // is harmless for the templates. The hooks, however, are filled anew each time.
  if (!engine::Templates::IsComponentRegistered("PauseCtrl")) UICtrlBase::Register<PauseCtrl>("PauseCtrl");
  if (!engine::Templates::IsComponentRegistered("LoseChanceCtrl"))
    UICtrlBase::Register<LoseChanceCtrl>("LoseChanceCtrl");
  if (!engine::Templates::IsComponentRegistered("GameWinCtrl")) UICtrlBase::Register<GameWinCtrl>("GameWinCtrl");
  if (!engine::Templates::IsComponentRegistered("GameLoseCtrl")) UICtrlBase::Register<GameLoseCtrl>("GameLoseCtrl");
  EndFlowGame::UseGameManagers();
}

namespace {
// Runs `action` with the window type whose class name is `className`.
template <class... W, class F>
bool WithWindowNamed(const std::string& className, F&& action) {
  // The fold tries the types in order, and found stops it after the first match. The null pointer
  // only carries the type to the action and must not be dereferenced. The action has to return
  // bool to match the other branch, but that value is dropped: the result says only whether the
  // name was known.
  bool found = false;
  ((!found && className == W::ClassName() ? (found = true, action(static_cast<W*>(nullptr))) : false), ...);
  return found;
}
template <class F>
bool WithEndFlowWindow(const std::string& className, F&& action) {
  // The list of windows that can be opened or closed by name; a new window must be added here to
  // be reachable that way.
  return WithWindowNamed<PauseWindow, LoseChanceWindow, GameWinWindow, GameLoseWindow>(className, action);
}
}  // namespace

// False means either an unknown name or a window that did not open. The lookup must stand left of
// &&, because it is what sets opened; read first, the flag would still be false.
bool OpenEndFlowWindow(const std::string& className) {
  bool opened = false;
  return WithEndFlowWindow(className, [&opened](auto* type) {
    using W = std::remove_pointer_t<decltype(type)>;
    opened = GameUIManager::GetInstance()->OpenUI<W>() != nullptr;
    return opened;
  }) && opened;
}

bool CloseEndFlowWindow(const std::string& className) {
  bool closed = false;
  return WithEndFlowWindow(className, [&closed](auto* type) {
    using W = std::remove_pointer_t<decltype(type)>;
    // An unknown name and a CloseUI that reports false give the caller the same answer.
    closed = GameUIManager::GetInstance()->CloseUI<W>();
    return closed;
  }) && closed;
}
