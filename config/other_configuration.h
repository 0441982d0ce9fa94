#pragma once
// Records read from local JSON assets rather than from the configuration
// document: the lucky-wheel prizes ("other_configuration") and the update
// prompt of another platform, which nothing here reads.
#include <string>
#include <vector>

#include "platform/json_map.h"

// One prize of the lucky wheel.
struct WheelReward {
  int rewardType = 0;  // 0..5 a PropsType, 6 diamonds, 7 a red packet; picks the slot's icon
  float rewardNum = 0.0f;  // the amount
  std::string rewardDesc;  // text printed on the slot

  bool operator==(const WheelReward&) const = default;
};
BV_JSON_RECORD(WheelReward, rewardType, rewardNum, rewardDesc)

struct OtherConfiguration {
  // Laid on the wheel's slots in order; the wheel needs one per slot.
  std::vector<WheelReward> WheelRewards;

  bool operator==(const OtherConfiguration&) const = default;
};
BV_JSON_RECORD(OtherConfiguration, WheelRewards)

struct IosUpdateConfig {
  bool updateOn = false;
  std::string newVersion = "0.0";
  std::string updateTitle = "更新版本";
  std::string updateDesc = "发现新版本，是否更新?";
  bool forceUpdate = false;
  std::string updateURL;

  bool operator==(const IosUpdateConfig&) const = default;
};
BV_JSON_RECORD(IosUpdateConfig, updateOn, newVersion, updateTitle, updateDesc, forceUpdate, updateURL)
