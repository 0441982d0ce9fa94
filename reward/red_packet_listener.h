#pragma once
// What the reward core tells the game about the red-packet cycle, and the
// last withdrawal it keeps for the record panel.
#include <cstdint>
#include <string>

class GCLogin;

class RedPacketListener {
 public:
  virtual ~RedPacketListener() = default;
  // The player pressed the open button of the waiting-packet dialog; the
  // listener decides whether an ad comes first, then calls OpenRedPacket.
  virtual void onOpen() = 0;
  virtual void onInitSuccess(const GCLogin& reply) = 0;
  // The packets opened reached the configured count (once per installation).
  virtual void onRedPacketOpenCount() = 0;
  // The waiting dialog was closed unopened the configured number of times.
  virtual void onRedPacketCloseCount() = 0;
  virtual void onShowWaitOpen() = 0;
  virtual void onCloseWaitOpen() = 0;
};

struct CashRecord {
  std::string cashID;    // order id shown to the player
  std::string cashDate;  // "YYYY-MM-DD HH:MM:SS", UTC+8 wall-clock time
  std::int32_t cashNum = 0;
};
