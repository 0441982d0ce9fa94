#pragma once
// The persistent key-value preferences store: ints, floats and strings by key.
//
// Typed slots: every key holds exactly one value of one type. Reading a key
// with the getter of another type answers the caller's default (an int key
// read with GetFloat or GetString answers the default, never a conversion),
// and setting a key with another type replaces the old value and its type.
//
// Every change is written through to the active store at once. The file store
// commits each change as its own SQLite transaction (WAL, synchronous=FULL),
// so a process killed mid-write or a power loss leaves either the old or the
// new value, never a damaged file. Setters and deletes answer false, with an
// error logged, when the change could not be made durable; the value still
// takes effect in memory for the rest of the run.
//
// One process owns a store file: the file store reads it once when opened,
// so changes another process makes meanwhile show only after a reopen.
//
// All calls are thread-safe. Until a store is chosen, the first call opens
// the default file store (see DefaultPath); when that fails the values live
// in memory only, with an error logged. Tests call UseMemoryStore() first.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

enum class PrefType { Int = 0, Float = 1, String = 2 };

// Index order matches PrefType.
using PrefValue = std::variant<int32_t, float, std::string>;

PrefType TypeOf(const PrefValue& value);

// A store: every value lives in memory, and a backend makes each change
// durable. Stores need not lock: the PlayerPrefs front serialises every call.
class PrefsStore {
 public:
  virtual ~PrefsStore() = default;
  // "memory" or the file path; used in log lines.
  virtual std::string Describe() const = 0;

  std::optional<PrefValue> Get(const std::string& key) const;
  const std::map<std::string, PrefValue>& All() const { return values_; }
  // Each takes effect in memory, then answers whether it was made durable.
  bool Put(const std::string& key, const PrefValue& value);
  bool Remove(const std::string& key);
  bool Clear();

 protected:
  explicit PrefsStore(std::map<std::string, PrefValue> values = {}) : values_(std::move(values)) {}
  virtual bool Persist(const std::string& key, const PrefValue& value) = 0;
  virtual bool Unpersist(const std::string& key) = 0;
  virtual bool UnpersistAll() = 0;

 private:
  std::map<std::string, PrefValue> values_;
};

std::unique_ptr<PrefsStore> MakeMemoryPrefsStore();

// Opens (creating when missing) the SQLite file store at path. A corrupt or
// unusable file is logged, renamed aside to "<path>.corrupt-<UTC time>" (its
// WAL moved along) and replaced by a fresh store. Answers null, with an error
// logged, when no store can be opened there (directory missing and not
// creatable, path is a directory, file locked by another process, ...).
std::unique_ptr<PrefsStore> OpenSqlitePrefsStore(const std::filesystem::path& path);

// The platform's durable store named by `path`, what the default and
// UseFileStore() open: the SQLite file on the desktop; in the browser the
// page's localStorage, under a key made from the path.
std::unique_ptr<PrefsStore> OpenPlatformPrefsStore(const std::filesystem::path& path);

class PlayerPrefs {
 public:
  static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  static bool SetInt(const std::string& key, int32_t value);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static bool SetFloat(const std::string& key, float value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static bool SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static std::optional<PrefType> TypeOfKey(const std::string& key);
  static bool DeleteKey(const std::string& key);
  static bool DeleteAll();
  // Every change is already durable when its setter returns; kept for callers
  // written against engines that buffer writes.
  static void Save();

  // Every key, sorted.
  static std::vector<std::string> Keys();
  // Every key with its typed value, sorted by key.
  static std::map<std::string, PrefValue> Snapshot();

  // Switches to a fresh, empty in-memory store (tests, the scenario runner).
  static void UseMemoryStore();
  // Switches to the file store at path. On failure the current store stays
  // active and false is returned; the reason is logged.
  static bool UseFileStore(const std::filesystem::path& path);
  // Switches to the file store at DefaultPath().
  static bool UseDefaultFileStore();
  // Switches to any backend (tests inject failing ones).
  static void UseStore(std::unique_ptr<PrefsStore> store);
  // $BRICKVOLLEY_PREFS when set and not empty, else <UserDataDir()>/prefs.db;
  // empty when neither is known.
  static std::filesystem::path DefaultPath();
  // Describe() of the active store.
  static std::string StoreDescription();
};

}  // namespace engine
