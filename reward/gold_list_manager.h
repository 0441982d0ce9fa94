#pragma once
// Gold handed out from a list of amounts the reward server prepares: each
// periodic check flies the next amount into the gold display (or, with the
// list used up, asks the server for a fresh list first). The list and how
// much of it is used survive restarts.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "reward/protocol/gc_messages.h"

class GoldListManager {
 public:
  static inline const std::string kUseCountKey = "GoldListManagerUseCount";
  static inline const std::string kLastGoldListKey = "GoldListManagerLastGoldList";
  // A flight that has not ended after this long is taken as lost: its gold
  // is credited and the next check may go on.
  static constexpr double kFlightGiveUpSeconds = 10.0;

  static GoldListManager& Instance();

  // At login: the reply's list, resumed where the last run left it when the
  // list is unchanged, else from its start with the server's balance.
  void Init(const GCLogin& reply);
  // The periodic check (at most every abroad_GoldInterval seconds).
  void CheckGoldList(engine::Vec3 startPosition);
  void SyncGoldData(bool isShowReward);
  void ShowGoldReward();
  void ReceiveGoldListMsg(const GCGoldList& reply);
  void MsgErrorHandle();

  // The list as stored: integers separated by commas in brackets, "[30,20]".
  static std::string ListText(const std::vector<std::int32_t>& list);
  // The stored list text parsed, or nothing when it is not an integer array.
  static std::optional<std::vector<std::int32_t>> ParseList(const std::string& text);

  std::vector<std::int32_t> remainList;
  bool isSendMsg = false;
  bool isShowReward = false;
  bool isAddingGold = false;
  engine::Vec3 endPos{};
  std::chrono::system_clock::time_point lastShowDateTime = std::chrono::system_clock::time_point::min();
  GCGoldList gcGoldList;

  // Back to a fresh manager (tests).
  static void ResetForTests();

 private:
  void Credit(int amount);
  double flightStartedAt_ = 0;  // frame time
  int flightAmount_ = 0;
  std::uint64_t flightSerial_ = 0;
};
