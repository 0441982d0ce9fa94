/*
 * Serves typed preferences from one process-wide store, which a single mutex guards. Each call
 * that touches the store locks that mutex, and all but a store switch then go through a helper
 * that opens the default store on first use. The store answers reads from a map in memory and
 * passes each change on to hooks that its subclass implements, so the backing medium can vary
 * without the callers noticing. Switching stores swaps the owned pointer under the same mutex and
 * carries no values over.
 */
#include "platform/prefs.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/log.h"
#include "platform/paths.h"

namespace engine {

// The cast relies on PrefType listing its enumerators in the order of PrefValue's alternatives;
// reordering one without the other mislabels slots.
PrefType TypeOf(const PrefValue& value) { return static_cast<PrefType>(value.index()); }

std::optional<PrefValue> PrefsStore::Get(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

// Memory changes first and keeps the new value even when Persist returns false, so the result
// speaks only for the backing medium.
bool PrefsStore::Put(const std::string& key, const PrefValue& value) {
  values_[key] = value;
  return Persist(key, value);
}

bool PrefsStore::Remove(const std::string& key) {
  values_.erase(key);
  return Unpersist(key);
}

bool PrefsStore::Clear() {
  values_.clear();
  return UnpersistAll();
}

namespace {

// The inherited map is the whole store here, so the hooks have nothing to write and report
// success.
class MemoryPrefsStore final : public PrefsStore {
 public:
  std::string Describe() const override { return "memory"; }

 protected:
  bool Persist(const std::string&, const PrefValue&) override { return true; }
  bool Unpersist(const std::string&) override { return true; }
  bool UnpersistAll() override { return true; }
};

struct PrefsState {
  std::mutex mutex;
  std::unique_ptr<PrefsStore> store;
};

PrefsState& State() {
  // Never destroyed, so code running during exit may still read preferences.
  static PrefsState* state = new PrefsState();
  return *state;
}

// Opens the default store on first use. Caller holds the mutex.
PrefsStore& Active(PrefsState& s) {
  if (!s.store) {
    std::filesystem::path path = PlayerPrefs::DefaultPath();
    if (!path.empty()) s.store = OpenPlatformPrefsStore(path);
    // Catches both an empty default path and a failed open. The memory store then stays installed,
    // so later calls do not try the file again.
    if (!s.store) {
      Log::Error("PlayerPrefs: no file store available, preferences are kept in memory only for this run");
      s.store = MakeMemoryPrefsStore();
    }
  }
  // The reference is good only while the caller holds the mutex, since UseStore may destroy the
  // store once it is released.
  return *s.store;
}

// Types must match exactly, with no conversion: after SetInt("volume", 3), GetFloat("volume",
// 0.5f) returns 0.5.
template <typename T>
T GetTyped(const std::string& key, T defaultValue) {
  PrefsState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::optional<PrefValue> value = Active(s).Get(key);
  if (!value) return defaultValue;
  if (const T* typed = std::get_if<T>(&*value)) return *typed;
  return defaultValue;  // a slot of another type
}

bool Put(const std::string& key, PrefValue value) {
  PrefsState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return Active(s).Put(key, value);
}

}  // namespace

std::unique_ptr<PrefsStore> MakeMemoryPrefsStore() { return std::make_unique<MemoryPrefsStore>(); }

int32_t PlayerPrefs::GetInt(const std::string& key, int32_t defaultValue) {
  return GetTyped<int32_t>(key, defaultValue);
}
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
  return GetTyped<float>(key, defaultValue);
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  return GetTyped<std::string>(key, defaultValue);
}

// The argument's type picks the variant alternative, so SetFloat on a key that held an int changes
// the slot's type as well as its value.
bool PlayerPrefs::SetInt(const std::string& key, int32_t value) { return Put(key, value); }
bool PlayerPrefs::SetFloat(const std::string& key, float value) { return Put(key, value); }
bool PlayerPrefs::SetString(const std::string& key, const std::string& value) { return Put(key, value); }

// True for a slot of any type, so a typed getter may still return its default.
bool PlayerPrefs::HasKey(const std::string& key) { return TypeOfKey(key).has_value(); }

std::optional<PrefType> PlayerPrefs::TypeOfKey(const std::string& key) {
  PrefsState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::optional<PrefValue> value = Active(s).Get(key);
  if (!value) return std::nullopt;
  return TypeOf(*value);
}

bool PlayerPrefs::DeleteKey(const std::string& key) {
  PrefsState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return Active(s).Remove(key);
}

bool PlayerPrefs::DeleteAll() {
  PrefsState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return Active(s).Clear();
}

// Nothing is buffered at this level: each change has already gone through the store's persist
// hooks before its call returned.
void PlayerPrefs::Save() {}

std::vector<std::string> PlayerPrefs::Keys() {
  PrefsState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<std::string> keys;
  for (const auto& [key, value] : Active(s).All()) keys.push_back(key);
  return keys;
}

std::map<std::string, PrefValue> PlayerPrefs::Snapshot() {
  PrefsState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return Active(s).All();
}

void PlayerPrefs::UseMemoryStore() { UseStore(MakeMemoryPrefsStore()); }

// A null store is accepted: the next access then opens the default one.
void PlayerPrefs::UseStore(std::unique_ptr<PrefsStore> store) {
  PrefsState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.store = std::move(store);
}

bool PlayerPrefs::UseFileStore(const std::filesystem::path& path) {
  if (path.empty()) {
    Log::Error("PlayerPrefs: empty store path, keeping the current store");
    return false;
  }
  // Open outside the lock: opening checks the whole file and may take a while.
  std::unique_ptr<PrefsStore> store = OpenPlatformPrefsStore(path);
  if (!store) {
    Log::Error("PlayerPrefs: cannot use " + path.string() + ", keeping the current store");
    return false;
  }
  Log::Info("PlayerPrefs: using " + path.string());
  // UseStore locks the mutex itself, and std::mutex is not recursive, so this must run without the
  // lock held.
  UseStore(std::move(store));
  return true;
}

// Unlike the first-use path, failure here leaves the current store in place instead of falling
// back to memory.
bool PlayerPrefs::UseDefaultFileStore() {
  std::filesystem::path path = DefaultPath();
  if (path.empty()) {
    Log::Error("PlayerPrefs: no default store path (no BRICKVOLLEY_PREFS and no user data directory)");
    return false;
  }
  return UseFileStore(path);
}

// A variable set to an empty string counts as unset. Active calls this with the mutex held, so it
// must not call anything that locks the preferences.
std::filesystem::path PlayerPrefs::DefaultPath() {
  if (const char* env = std::getenv("BRICKVOLLEY_PREFS"); env != nullptr && env[0] != '\0') return env;
  std::optional<std::filesystem::path> dir = UserDataDir();
  if (!dir) return {};
  return *dir / "prefs.db";
}

std::string PlayerPrefs::StoreDescription() {
  PrefsState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return Active(s).Describe();
}

}  // namespace engine
