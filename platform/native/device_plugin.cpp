/*
 * Answers the game's device queries on Linux from the locale, uname, /etc/os-release, a JSON
 * manifest resource and the preferences. The replaceable parts sit in one State behind a mutex;
 * readers copy what they need under the lock and use the copy after releasing it. An install id
 * request goes to the provider if one is set, and otherwise combines the machine id with the
 * stored salt. A missing machine id is only logged, whereas a missing random source, an unstorable
 * salt or an unusable manifest throws NativeError.
 */
#include "platform/native/device_plugin.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/application.h"
#include "platform/log.h"
#include "platform/native/install_crypto.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/system_language.h"

namespace engine::native {

namespace {

struct State {
  std::mutex mutex;
  // Both services start as the desktop's own, so they answer without any Install call; they are
  // null only after Install(nullptr).
  std::shared_ptr<GamePlugin> plugin = std::make_shared<GamePlugin>();
  std::shared_ptr<TelephonyManager> telephony = std::make_shared<TelephonyManager>();
  GamePlugin::ToastPresenter toast;
  std::string machineIdPath;  // empty: the system's
  std::function<std::string()> installId;
};

State& S() {
  static State s;
  return s;
}

// For a string of blanks only, the first erase empties it; the second search then gives npos, npos
// + 1 wraps to 0, and erasing from 0 on the empty string is harmless.
std::string Trim(std::string s) {
  const char* ws = " \t\r\n";
  s.erase(0, s.find_first_not_of(ws));
  s.erase(s.find_last_not_of(ws) + 1);
  return s;
}

// A file that cannot be opened reads as "", the same as an empty first line; callers cannot tell
// them apart.
std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  return Trim(line);
}

std::string MachineId() {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    path = S().machineIdPath;
  }
  // A path set by SetMachineIdPath replaces the system files entirely: if it yields nothing, the
  // result is "" and there is no fallback to them.
  if (!path.empty()) return ReadFirstLine(path);
  for (const char* p : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::string id = ReadFirstLine(p);
    if (!id.empty()) return id;
  }
  return "";
}

// Two lower-case digits per byte, high half first: 0xA7 becomes "a7".
std::string Hex(const unsigned char* bytes, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// 32 random bytes give a salt of 64 hex digits, well over the 32 characters InstallSalt asks of a
// stored one.
std::string NewSalt() {
  unsigned char bytes[32];
  if (!SecureRandomBytes(bytes, sizeof bytes)) throw NativeError("no random source for the install id");
  return Hex(bytes, sizeof bytes);
}

// The salt of this install, made on first use and kept in the preferences.
std::string InstallSalt() {
  std::string salt = PlayerPrefs::GetString(SecureSettings::kSaltKey);
  // A missing or too short salt is replaced, and with it the install id changes.
  if (salt.size() >= 32) return salt;
  salt = NewSalt();
  // Without a stored salt the next start would make another one and so another id; failing here
  // avoids handing out an id that will not last.
  if (!PlayerPrefs::SetString(SecureSettings::kSaltKey, salt))
    throw NativeError("the install id's salt could not be stored");
  return salt;
}

std::string OsReleaseName() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    // 12 is the length of "PRETTY_NAME=". A quoted value then loses its first and last character,
    // so PRETTY_NAME="Debian GNU/Linux 12" gives Debian GNU/Linux 12.
    std::string v = line.substr(12);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
    return v;
  }
  return "";
}

}  // namespace

// ---- GamePlugin ------------------------------------------------------------------

GamePlugin& GamePlugin::getInstance() {
  std::shared_ptr<GamePlugin> p;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    p = S().plugin;
  }
  if (!p) throw NativeError("class GamePlugin not found");
  // The instance lives as long as it is installed; callers use it at once.
  return *p;
}

void GamePlugin::Install(std::shared_ptr<GamePlugin> plugin) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().plugin = std::move(plugin);
}

void GamePlugin::UseDesktop() { Install(std::make_shared<GamePlugin>()); }

std::string GamePlugin::GetLanguage() { return SystemLanguage::GetLanguageTag(); }

std::string GamePlugin::GetOSVersion() {
  utsname u{};
  if (uname(&u) != 0) throw NativeError("uname failed");
  return u.release;
}

std::string GamePlugin::GetCountry() { return CountryOfTag(SystemLanguage::GetLanguageTag()); }

void GamePlugin::ShowTips(const std::string& text, int type) {
  // The presenter is called on a copy outside the lock, since std::mutex is not recursive and a
  // presenter that called SetToastPresenter would otherwise deadlock.
  ToastPresenter toast;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    toast = S().toast;
  }
  if (toast)
    toast(text, type);
  else
    Log::Info("Tip: " + text);
}

int GamePlugin::Dp2Px(int dp) { return DpToPx(dp, Screen::dpi()); }
int GamePlugin::Px2Dp(int px) { return PxToDp(px, Screen::dpi()); }

std::string GamePlugin::getAndroidMetaData(const std::string& key) {
  std::optional<std::string> text = Resources::LoadText(kManifestResource);
  if (!text) throw NativeError(std::string("no desktop manifest ") + kManifestResource);
  // Parsing with exceptions off marks bad JSON as discarded, so callers see a NativeError and not
  // the JSON library's own exception type.
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw NativeError(std::string(kManifestResource) + " is not a JSON object");
  auto meta = doc.find("meta-data");
  if (meta == doc.end()) return "";
  if (!meta->is_object()) throw NativeError(std::string(kManifestResource) + ": \"meta-data\" is not an object");
  auto it = meta->find(key);
  if (it == meta->end()) return "";
  // Numbers and booleans read as the phone's manifest would give them: as text.
  return it->is_string() ? it->get<std::string>() : it->dump();
}

void GamePlugin::SetToastPresenter(ToastPresenter presenter) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().toast = std::move(presenter);
}

// The search starts behind the first separator, so the language itself is never taken for a
// country: "ja" gives "". In "zh-Hant-TW" the part "Hant" fits neither form and is skipped, then
// "TW" is returned. "es-419" gives "419", and "pt_br" is raised to "BR".
std::string CountryOfTag(const std::string& tag) {
  // Subtags after the language: a script has four letters, a region two
  // letters or three digits.
  size_t start = tag.find_first_of("_-");
  while (start != std::string::npos) {
    const size_t end = tag.find_first_of("_-", start + 1);
    std::string part = tag.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    const bool letters = part.size() == 2 && std::isalpha(static_cast<unsigned char>(part[0])) &&
                         std::isalpha(static_cast<unsigned char>(part[1]));
    const bool digits = part.size() == 3 && std::all_of(part.begin(), part.end(), [](char c) {
                          return std::isdigit(static_cast<unsigned char>(c));
                        });
    if (letters || digits) {
      for (char& c : part) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return part;
    }
    start = end;
  }
  return "";
}

// Halves round away from zero: at 240 dpi 10 dp is 15 px, and 1 dp is 1.5, so 2 px.
int DpToPx(int dp, float dpi) { return static_cast<int>(std::lround(static_cast<double>(dp) * dpi / 160.0)); }
// Because both directions round, a round trip can shift the value: at 240 dpi 1 px is 0.67, so 1
// dp, which converts back to 2 px.
int PxToDp(int px, float dpi) { return static_cast<int>(std::lround(static_cast<double>(px) * 160.0 / dpi)); }

// ---- TelephonyManager --------------------------------------------------------------

TelephonyManager& TelephonyManager::get() {
  std::shared_ptr<TelephonyManager> t;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    t = S().telephony;
  }
  if (!t) throw NativeError("no telephony service");
  return *t;
}

void TelephonyManager::Install(std::shared_ptr<TelephonyManager> service) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().telephony = std::move(service);
}

void TelephonyManager::UseDesktop() { Install(std::make_shared<TelephonyManager>()); }

// ---- SecureSettings ----------------------------------------------------------------

std::string SecureSettings::getString(const std::string& name) {
  if (name != "android_id") return "";
  std::function<std::string()> provider;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    provider = S().installId;
  }
  if (provider) return provider();
  std::string machine = MachineId();
  if (machine.empty()) Log::Warning("no machine id: the install id rests on its salt alone");
  return DeriveInstallId(machine, InstallSalt());
}

// Depends on its two arguments alone, so the same machine id and salt give the same id each time.
// Changing the label, the separator or the cut below would change the id of every existing
// install.
std::string SecureSettings::DeriveInstallId(const std::string& machineId, const std::string& salt) {
  unsigned char mac[32];
  // A fixed label keeps this id apart from anything else ever keyed with the salt.
  const std::string message = "brickvolley-install-id\n" + machineId;
  if (!HmacSha256(salt, message, mac)) throw NativeError("HMAC-SHA256 failed");
  // The first 8 of the 32 MAC bytes make the 16 hex digits.
  return Hex(mac, 8);
}

void SecureSettings::SetMachineIdPath(std::string path) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().machineIdPath = std::move(path);
}

void SecureSettings::SetInstallIdProvider(std::function<std::string()> provider) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().installId = std::move(provider);
}

std::string OperatingSystemDescription() {
  std::string name = OsReleaseName();
  utsname u{};
  // A failed uname leaves the kernel part empty; the returns below then give whichever part is
  // known, or plain "Linux" when neither is.
  std::string kernel = uname(&u) == 0 ? std::string(u.sysname) + " " + u.release + " " + u.machine : "";
  if (name.empty()) return kernel.empty() ? "Linux" : kernel;
  return kernel.empty() ? name : name + "; " + kernel;
}

}  // namespace engine::native
