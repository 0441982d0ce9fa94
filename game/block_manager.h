#pragma once
// The board manager: owns the level board, shows its last 12 rows through a
// fixed 12 x 11 grid of pooled block views, advances the board when a volley
// has landed, tests win, loss and danger, keeps the undo snapshots, places
// gift blocks and offers the board-wide damage operations.
#include <climits>
#include <functional>
#include <optional>
#include <vector>

#include "game/block.h"
#include "game/block_data.h"
#include "game/board_anim.h"
#include "game/board_hooks.h"
#include "platform/scene.h"

class BlockManager : public engine::Component {
 public:
  static constexpr int kRows = 12;     // visible rows
  static constexpr int kColumns = 11;
  static constexpr float kMoveSecondHalfDelay = 0.6f;
  static constexpr float kWinCheckDelay = 1.0f;

  // The live instance (the last one awoken), or null.
  static BlockManager* Instance();

  BoardHooks hooks;

  BlockRows AllBlockDatas;
  BlockRows currBlockDatas;
  std::vector<std::vector<Block*>> mapBlocks;
  std::optional<BlockRows> lastBlockDatas;
  int lastBallAllCount = 0;
  std::optional<BlockRows> lastlastBlockDatas;
  int lastlastBallAllCount = 0;
  std::vector<BlockDataPtr> needRemoveBlocks;
  bool isMove = false;
  bool isGameWin = false;
  std::function<void()> GameOverAction;
  std::vector<engine::GameObject*> blockTips;
  engine::Ref<engine::GameObject> blockTipsObj;
  int currMapRandomBlock = 0;
  int currMapRandomMaxBlock = 0;
  std::vector<BlockDataPtr> needRandomAddBlockData;
  std::vector<BlockDataPtr> propsRandomBlockData;
  int lastHaveTypeRow = -1;
  int firstHaveTypeRow = -1;
  BlockDataPtr currHaveRedPacketBlock;
  bool isHaveRedPacket = false;

  void Awake() override;
  void OnDestroy() override;

  void CreateMap();
  void ClearMap();
  void DrawMap(bool needAddProps);
  void SetDrawMap(const BlockRows& rows);
  // Undo: board, balls, score and launch point of the start of this turn
  // (`lastBlockDatas`); with `useLastLast`, of the turn before.
  void BackLastMap(bool useLastLast);

  // Ends a turn. The second half runs by itself 0.6 s later; calling
  // MapMoveEnd() before that finishes the advance at once.
  void MapMove();
  void MapMoveEnd();
  bool isMoveEndPending() const { return board_anim::IsPlaying(moveEnd_); }

  bool CheckGameOver(bool isBeforeMove);
  bool CheckGameWin() const;
  bool CheckGameLose(bool isBeforeMove) const;
  bool CheckGameWarning(bool isBeforeMove);
  void GameWinAction();
  void GameLoseAction();
  void ExecuteGameOverAction();
  bool canShootCheck() const { return !isMove; }

  int currShootRound() const { return _currShootRound; }
  void currShootRound(int value);
  int currAllLife() const { return _currAllLife; }
  void AddCurrAllLife(int n) { _currAllLife = SaturatedSum(_currAllLife, n); }
  // Lives are ints from the level file; their total must not wrap.
  static int SaturatedSum(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
  }
  void SubCurrAllLife(int n);

  // Damage operations; all go through SubBlockLife, which masked and fixed
  // blocks refuse.
  void SubBlockLife(Block* view, int n);
  void SubLife(BlockData& record, int n);
  void SubOneRowLife(int row, int n);
  void SubOneColumnLife(int column, int n);
  void SubOneBombLife(int row, int column);
  void SubAllBlocksLife(int n);
  void SubOneRowAllLife(int row);
  void SubLastRowAllLife();
  // y of the last visible row holding a live block; empty when there is none.
  std::optional<float> GetLastRowYPos() const;

  void AddOneNullRow(int row);
  void AddOneRoundNeedClearBlock(const BlockDataPtr& record);
  std::vector<Block*> GetHaveLifeBlock(int subBlockType) const;
  static void HideBlock(Block* view);
  static void ShowBlock(Block* view);

  void TriggerDUserRedPacket();
  void ClearRedPacketData();
  bool CanCountRedPacketShootCount() const { return !currHaveRedPacketBlock && !isHaveRedPacket; }

  // fn after `seconds`, hosted by the board; cancelled by ClearMap.
  void AddDelayedCall(float seconds, std::function<void()> fn);

  // The move each cell of `rows` makes at an advance (its lastMove); the
  // multi-cell links must be current. Exposed for the level tools.
  static void ComputeMoves(BlockRows& rows);

 private:
  void PlaceGifts();
  void MakeWarningMarkers();
  void ShowWarningMarkers(bool show);
  void CancelPending();
  bool RowHasLife(int row, int minLife) const;
  Block* ViewOf(const BlockData& record) const;

  int _currAllLife = 0;
  int _currShootRound = 0;
  board_anim::Tween moveEnd_;
  std::vector<board_anim::Tween> pending_;
};
