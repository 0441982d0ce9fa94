#pragma once
// The score of the game being played: a per-turn combo (every further block
// destroyed in the same turn is worth 10 more), the diamonds and red packets
// of reward blocks, the stars of a finished level and the best results kept
// in the player store. Each scored block shows a floating number.
#include <functional>
#include <string>

#include "game/game_types.h"
#include "platform/math.h"
#include "platform/scene.h"

class Block;
class BlockManager;

enum class ScoreEffectType { Score = 0, DiamondReward = 1 };

// The floating number's text; the renderer draws it.
class ScoreText : public engine::Component {
 public:
  static constexpr engine::Color kDiamondColor{0.77254903f, 0.07450981f, 0.83137256f, 1};
  static constexpr engine::Color kScoreColor{1, 0.8235294f, 0.047058824f, 1};
  static constexpr int kSmallFontSize = 5;

  std::string text;
  engine::Color color{1, 1, 1, 1};
  int fontSize = 6;  // the template's size; small scores use kSmallFontSize

  void SetScore(ScoreEffectType effectType, int score);
};

// One floating number: where it shows and what it says.
class ScoresEffect : public engine::Component {
 public:
  static constexpr float kDropBy = 0.5f, kDropTime = 0.3f;
  static constexpr float kRiseBy = 1.5f, kRiseTime = 0.75f;
  static constexpr float kFadeTime = 0.3f;  // the text fades out over the end of its rise

  ScoreEffectType effectType = ScoreEffectType::Score;
  int score = 0;
  ScoreText* scoresText = nullptr;
  engine::Vec3 showPos;

  // Sets the text and plays the drop-and-rise, then destroys the object.
  void Play();
};

class ScoreManager : public engine::Component {
 public:
  static constexpr int kPointsPerBlock = 10;
  static inline const std::string kScoreTextTemplate = "Prefabs/ScoreText";

  // The live instance (the last one awoken), or null.
  static ScoreManager* Instance();

  // What the score needs from the director and the balls. Empty: the board's
  // mode (Normal without a board) and the live BallManager (no ball flying
  // without one).
  struct Hooks {
    std::function<GameMode()> gameMode;
    std::function<bool()> isBallFlyOver;
  };
  Hooks hooks;

  // Template of the floating number (a code-built default is registered
  // under kScoreTextTemplate when nothing else is).
  std::string scoreText = kScoreTextTemplate;
  int currRoundScore = 0;
  int currRoundBlockCount = 0;
  // The level just won was the highest unlocked one (set by the board).
  bool isPlayerNewBreakLevel = false;

  void Awake() override;
  void OnDestroy() override;

  // Fills the board's score and player-data hooks with this manager and the
  // player store.
  void Attach(BlockManager& board);
  // Fills the director's score and player-data hooks (a new game's score,
  // the highest unlocked level).
  void AttachDirector();

  void LevelStart();
  void LevelBack();
  // A new turn: the turn counters start again, unless balls are still flying.
  void ReRound();

  int currLevelScore() const { return _currLevelScore; }
  void currLevelScore(int value);
  int GetCurrLevelScore() const { return _currLevelScore; }

  void AddScore(engine::Vec2 pos);
  void BackToRoundStartScore();
  void AddDiamond(Block* block);
  void AddRedPacket(Block* block);
  void LevelOver(bool isWin);

  int currLevelStarCount() const { return _currLevelStarCount; }
  int currLevelStarAdd() const { return _currLevelStarAdd; }

  // The floating text at showPos (at the text depth); answers the object.
  engine::GameObject* ScoresEffect(ScoreEffectType effectType, engine::Vec2 showPos, int score);

  // Stars a score earns against the current level's thresholds.
  static int StarsFor(int score);

 private:
  GameMode Mode() const;
  void SubscribeReRound();
  void UnsubscribeReRound();

  int _currLevelScore = 0;
  int _currLevelStarCount = 0;
  int _currLevelStarAdd = 0;
  engine::Ref<BlockManager> board_;
};
