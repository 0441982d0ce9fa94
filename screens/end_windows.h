#pragma once
// The windows that interrupt or end a game: the pause window, the
// second-chance offer after a lost level, the win window and the game-over
// window. The board opens the last three by class name; the HUD opens the
// pause window.
#include <functional>
#include <memory>
#include <string>

#include "game/game_types.h"
#include "platform/ui/widgets.h"
#include "screens/end_flow_widgets.h"
#include "ui/game_ui_manager.h"

// Stands in for the store-rating prompt (tests); the game uses GamePlugin's.
class ICommentPromptBridge {
 public:
  virtual ~ICommentPromptBridge() = default;
  virtual void showCommentPrompt() = 0;
};

// What the end windows need from the rest of the game. RegisterEndFlowWindows
// points every entry at the game's managers; tests replace entries. An empty
// entry does nothing (or answers 0 / false / Normal).
struct EndFlowGame {
  // Director.
  std::function<void()> endGame, startGame, openChoseLevel, checkLevelCp;
  std::function<void(int)> startLevel;
  std::function<std::string()> currGameModeName;
  std::function<GameMode()> gameMode;
  std::function<void(bool)> setGameStart;
  std::function<int()> currLevel;
  // Balls.
  std::function<void(bool)> pauseAllBall;
  // Board.
  std::function<void(int)> subOneRowAllLife, addOneNullRow;
  std::function<void(bool)> drawMap, checkGameOver;
  std::function<int()> currShootRound;
  // No block with life is left (a cleared Hundred board).
  std::function<bool()> boardCleared;
  // Score.
  std::function<void()> levelBack, reRound;
  std::function<int()> levelScore, levelStarCount;
  // Sound: a named sound at full volume, and the button click.
  std::function<void(const std::string&)> playSound;
  std::function<void()> clickSound;
  // Texts of the game by key (the key itself while empty).
  std::function<std::string(const std::string&)> localize;
  // Reward economy: a red packet dialog is showing (no native ad then).
  std::function<bool()> isShowingRedEnvelope;
  // Native ads in an area of the window, drawn on the window's surface.
  std::function<void(engine::RectTransform* area, const std::string& key, engine::Canvas* surface)> showNative;
  std::function<void()> hideNative;
  // The rating prompt; null: GamePlugin::showCommentPrompt().
  std::shared_ptr<ICommentPromptBridge> commentPrompt;

  static EndFlowGame& Get();
  // Points every entry at the game's managers.
  static void UseGameManagers();

  // Callers with the documented defaults.
  std::string Localize(const std::string& key) const { return localize ? localize(key) : key; }
  GameMode Mode() const { return gameMode ? gameMode() : GameMode::Normal; }
  int CurrLevel() const { return currLevel ? currLevel() : 1; }
  void Click() const {
    if (clickSound) clickSound();
  }
};

// ---- PauseWindow ---------------------------------------------------------

class PauseCtrl : public orvia::uiframework::UICtrlBase {
 public:
  engine::Button* musicSwitchBtn = nullptr;
  engine::Text* musicSwitchText = nullptr;
  engine::Button* soundSwitchBtn = nullptr;
  engine::Text* SoundSwitchText = nullptr;
  engine::Button* mainBtn = nullptr;
  engine::Button* restartBtn = nullptr;
  engine::Button* goonBtn = nullptr;
  engine::Button* closeBtn = nullptr;
  engine::GameObject* SoundSlider = nullptr;
  void BindFields() override;
};

class PauseWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(PauseWindow)
  void OnLoadSuccess() override;
  void OnClose() override;

  void RefreshLabels();
  void OnMusicSwitch();
  void OnSoundSwitch();
  void OnRestart();
  void OnMain();
  void OnGoOn();
};

// ---- LoseChanceWindow ----------------------------------------------------

class LoseChanceCtrl : public orvia::uiframework::UICtrlBase {
 public:
  engine::Image* timerBgImg = nullptr;
  engine::Image* timerFillImg = nullptr;  // the ring that drains with the time left
  engine::Text* timerText = nullptr;
  engine::Text* threeRowPiece = nullptr;
  engine::Button* threeRowBtn = nullptr;
  engine::Button* freeRebornBtn = nullptr;
  engine::Button* closeBtn = nullptr;
  void BindFields() override;
};

class LoseChanceWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(LoseChanceWindow)
  static inline const std::string kVideoPosition = "freeBorn";

  int timeCount = 10;
  float timer = 0;
  float rotateTimer = 0;
  float roateSpeed = 60;

  void OnLoadSuccess() override;
  void OnClose() override;
  // The countdown's step, run every frame while the window is open.
  void Tick(float dt);
  // Closes the offer and shows the game-over window.
  void AutoClose();
  void OnThreeRow();
  void OnFreeReborn();
  bool isClosed() const { return closed_; }

 private:
  void CloseSelf();
  bool closed_ = false;
};

// ---- GameWinWindow -------------------------------------------------------

class GameWinCtrl : public orvia::uiframework::UICtrlBase {
 public:
  engine::Button* nextLevelBtn = nullptr;
  engine::Button* backHomeBtn = nullptr;
  engine::Button* retryBtn = nullptr;
  engine::Text* levelText = nullptr;
  engine::GameObject* star1Img = nullptr;
  engine::GameObject* star2Img = nullptr;
  engine::GameObject* star3Img = nullptr;
  engine::GameObject* star1Effect = nullptr;
  engine::GameObject* star2Effect = nullptr;
  engine::GameObject* star3Effect = nullptr;
  engine::RectTransform* adRect = nullptr;
  engine::Text* scoreText = nullptr;
  StarReward* starReward = nullptr;
  LevelProgressPlane* levelProgressPlane = nullptr;
  DiamondPlane* diamondPlane = nullptr;
  engine::Canvas* childCanvas = nullptr;
  void BindFields() override;
};

class GameWinWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(GameWinWindow)
  static inline const std::string kShowCommentKey = "isShowComment";
  static constexpr float startShowInterval = 0.35f;
  bool isClose = false;

  static bool isShowComment();
  static void isShowComment(bool value);

  void OnLoadSuccess() override;
  void OnClose() override;
  void OnNextLevel();
  void OnBackHome();
  void OnRetry();

 private:
  void ShowStars(GameWinCtrl& ctrl, int count);
};

// ---- GameLoseWindow ------------------------------------------------------

class GameLoseCtrl : public orvia::uiframework::UICtrlBase {
 public:
  engine::Button* restartLevelBtn = nullptr;
  engine::Button* backHomeBtn = nullptr;
  engine::Text* levelText = nullptr;
  engine::RectTransform* adRect = nullptr;
  engine::Text* scoreText = nullptr;
  engine::GameObject* normalModelObj = nullptr;
  engine::GameObject* otherModelObj = nullptr;
  engine::Text* otherModelCurrScore = nullptr;
  engine::Text* otherModelMaxScore = nullptr;
  // The endless modes' captions (what the two numbers count) and the line
  // saying why the game ended.
  engine::Text* otherModelCurrTitle = nullptr;
  engine::Text* otherModelMaxTitle = nullptr;
  engine::Text* otherModelReason = nullptr;
  StarReward* starReward = nullptr;
  void BindFields() override;
};

class GameLoseWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(GameLoseWindow)
  bool isClose = false;
  void OnLoadSuccess() override;
  void OnClose() override;
  void OnRestart();
  void OnBackHome();
};

// Registers the controllers and widgets for templates and points EndFlowGame
// at the game's managers; idempotent.
void RegisterEndFlowWindows();
// Opens / closes one of the four windows by class name; false for other names.
bool OpenEndFlowWindow(const std::string& className);
bool CloseEndFlowWindow(const std::string& className);
