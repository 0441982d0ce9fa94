#pragma once
// The desktop's native side of the game's plugin calls: what the phone's
// GamePlugin class, telephony service and secure settings answer.
//
// - Language and country come from the locale (engine::SystemLanguage: the
//   tag "ja_JP", the country "JP"); the OS version is the kernel release.
// - There is no telephony: the device id is "".
// - The secure setting "android_id" is a per-install id: HMAC-SHA256 of the
//   machine id keyed with a random salt kept in the preferences store, cut
//   to 16 hex digits like the phone's. It is stable while the store lives,
//   differs between installs on one machine, and neither shows nor gives
//   back the machine id, which never leaves the machine.
// - Manifest meta-data comes from the desktop manifest shipped with the
//   assets, "Configs/DesktopManifest" (a JSON object of "meta-data" strings).
// - Tips go to the toast presenter the game installs (its tips toast).
// - dp and px convert at the display's density (engine::Screen::dpi()).
//
// A call that cannot be answered throws NativeError, as a failing native
// call surfaces on the phone; the bridge (GamePlugin in platform/game_plugin.h)
// catches and logs it. Tests install their own instances to pose as any
// device, or none to pose as a missing class.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace engine::native {

class NativeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GamePlugin {
 public:
  virtual ~GamePlugin() = default;
  // The installed instance; throws NativeError when the class is missing.
  static GamePlugin& getInstance();
  // Null: the class is missing. UseDesktop() goes back to the desktop's.
  static void Install(std::shared_ptr<GamePlugin> plugin);
  static void UseDesktop();

  virtual std::string GetLanguage();   // "ja_JP"
  virtual std::string GetOSVersion();  // kernel release, "6.1.0-18-amd64"
  virtual std::string GetCountry();    // "JP"; "" when the locale names none
  virtual void ShowTips(const std::string& text, int type);
  virtual int Dp2Px(int dp);
  virtual int Px2Dp(int px);

  // A manifest meta-data value; "" when the manifest has no such key.
  // Throws when the manifest is missing or malformed.
  static std::string getAndroidMetaData(const std::string& key);

  using ToastPresenter = std::function<void(const std::string& text, int type)>;
  // The game's toast; without one a tip is a log line "Tip: <text>".
  static void SetToastPresenter(ToastPresenter presenter);

  static constexpr const char* kManifestResource = "Configs/DesktopManifest";
};

// The country part of a locale tag ("pt_BR" -> "BR", "zh-Hant-TW" -> "TW");
// "" when there is none.
std::string CountryOfTag(const std::string& tag);
// dp <-> px at `dpi` (160 dpi: 1 dp = 1 px), rounded to the nearest pixel.
int DpToPx(int dp, float dpi);
int PxToDp(int px, float dpi);

class TelephonyManager {
 public:
  virtual ~TelephonyManager() = default;
  static TelephonyManager& get();  // throws NativeError when none is installed
  static void Install(std::shared_ptr<TelephonyManager> service);  // null: no service
  static void UseDesktop();
  // The desktop has no modem: "".
  virtual std::string getDeviceId() { return ""; }
};

class SecureSettings {
 public:
  // "android_id": the per-install id above; any other name: "".
  static std::string getString(const std::string& name);

  // The per-install id from a machine id and a salt (both as text).
  static std::string DeriveInstallId(const std::string& machineId, const std::string& salt);
  // Where the machine id is read (tests point it at a fixture); the default
  // is /etc/machine-id, then /var/lib/dbus/machine-id.
  static void SetMachineIdPath(std::string path);
  // Poses as an install with this id instead (the scenario runner, whose
  // output must not depend on the machine); null goes back to the derived id.
  static void SetInstallIdProvider(std::function<std::string()> provider);
  static constexpr const char* kSaltKey = "__INSTALL_ID_SALT__";
};

// The engine's description of the operating system: "Debian GNU/Linux 12
// (bookworm); Linux 6.1.0-18-amd64 x86_64", or what is known of it.
std::string OperatingSystemDescription();

}  // namespace engine::native
