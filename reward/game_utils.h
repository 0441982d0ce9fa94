#pragma once
// Helpers shared by the reward, advertising, analytics and configuration code:
// wall-clock milliseconds, installation and account ids, weighted random
// choice, version comparison, a flat JSON writer for string maps, and the
// preference key names several of them share.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class GameUtils {
 public:
  // Preference keys shared by several subsystems.
  static inline const std::string CommonUtils_UDID = "__CommonUtils_UDID___";
  static inline const std::string CommonUtils_OpenRewardAdTimes = "OpenRewardAdTimes";
  static inline const std::string CommonUtils_TRACKIO = "TrackIOInit";
  static inline const std::string CommonUtils_TRACKIOSEND = "TrackIOInitSend";
  static inline const std::string CommonUtils_TrackIOFirstTime = "TrackIOFirstTime";
  static inline const std::string CommonUtils_APPACTIVE = "APP_Active";
  static inline const std::string CommonUtils_PlayerID = "PlayerId";
  static inline const std::string CommonUtils_PlayerToken = "PlayerToken";
  static inline const std::string CommonUtils_UserType = "Red_User_Type";
  static inline const std::string CommonUtils_SubUserType = "Red_Sub_User_Type";

  // 1970-01-01 00:00:00 UTC.
  static constexpr std::chrono::system_clock::time_point Jan1st1970{};

  // Whole milliseconds since Jan1st1970, fraction dropped.
  static int64_t CurrentTimeMillis();

  // The installation id: a random GUID (8-4-4-4-12 lower-case hex), "-" and
  // the creation time in milliseconds; made once and kept in the preferences
  // (an empty or non-text entry there is replaced by a new id).
  static std::string GetUDID();

  // The account id for analytics: the device id from the native side, else
  // the id kept under "orvia_account", else a new 32-digit hex GUID kept there.
  static std::string GetAccount();
  // Supplies the device id (the native bridge installs it). Default: "".
  using DeviceIdProvider = std::function<std::string()>;
  static void SetDeviceIdProvider(DeviceIdProvider provider);

  // The preference "userLabel", "" when absent.
  static std::string GetUserLabel();

  // A random index drawn with the given weights, -1 when every weight is 0 or
  // the list is empty. Negative weights count as 0 (never chosen).
  static int32_t WeightRandom(const std::vector<int32_t>& weights);

  // 1 when a > b, -1 when a < b, 0 when equal. Versions split at "."; missing
  // parts count 0 (1.2 == 1.2.0). A part's number is its leading run of
  // decimal digits, of any length, and a part without leading digits counts 0:
  // "1.2rc1" == "1.2", "1.x" == "1.0", "1.-3" == "1.0".
  static int32_t compareVersion(const std::string& a, const std::string& b);

  // {"key": "value","key2": "value2"} in key order: keys and values
  // JSON-escaped (quotes, backslashes, control characters), other bytes as
  // they are, so plain texts come out exactly as written.
  static std::string DictionaryToJson(const std::map<std::string, std::string>& map);

  // First character upper-cased (ASCII letters; a multi-byte UTF-8 first
  // character is left as it is), the rest unchanged; "" stays "".
  static std::string Capitialize(const std::string& s);

  // Switches the engine's log on or off globally.
  static void DebugLogState(bool on);
};
