// The preferences store in the browser: the page's localStorage, one item a
// key ("<store>\n<key>" -> "<type letter><value>"), written at every change.
// localStorage writes are synchronous and survive a reload or a closed tab,
// which is as durable as a page can make them. Floats are kept as their
// shortest text, which reads back to the same bits.
#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <string>

#include "platform/charconv.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace engine {
namespace {

// clang-format off
EM_JS(int, bv_storage_available, (), {
  try { return typeof localStorage !== 'undefined' && localStorage !== null ? 1 : 0; } catch (e) { return 0; }
});
EM_JS(int, bv_storage_set, (const char* key, const char* value), {
  try { localStorage.setItem(UTF8ToString(key), UTF8ToString(value)); return 1; } catch (e) { return 0; }
});
EM_JS(int, bv_storage_remove, (const char* key), {
  try { localStorage.removeItem(UTF8ToString(key)); return 1; } catch (e) { return 0; }
});
EM_JS(int, bv_storage_clear, (const char* prefix), {
  try {
    var p = UTF8ToString(prefix), keys = [];
    for (var i = 0; i < localStorage.length; i++) { var k = localStorage.key(i); if (k !== null && k.startsWith(p)) keys.push(k); }
    keys.forEach(function(k) { localStorage.removeItem(k); });
    return 1;
  } catch (e) { return 0; }
});
// Every item under the prefix as "key\0value\0...", malloc'ed; null when none.
EM_JS(char*, bv_storage_items, (const char* prefix), {
  var p = UTF8ToString(prefix), parts = [];
  try {
    for (var i = 0; i < localStorage.length; i++) {
      var k = localStorage.key(i);
      if (k !== null && k.startsWith(p)) parts.push(k.substring(p.length), localStorage.getItem(k));
    }
  } catch (e) { return 0; }
  if (!parts.length) return 0;
  var size = 1;
  for (var j = 0; j < parts.length; j++) size += lengthBytesUTF8(parts[j]) + 1;
  var out = _malloc(size), at = out;
  for (var j = 0; j < parts.length; j++) { stringToUTF8(parts[j], at, size - (at - out)); at += lengthBytesUTF8(parts[j]) + 1; }
  HEAP8[at] = 0;
  return out;
});
// clang-format on

std::string Encode(const PrefValue& value) {
  switch (TypeOf(value)) {
    case PrefType::Int:
      return "i" + std::to_string(std::get<int32_t>(value));
    case PrefType::Float: {
      char buf[32];
      auto r = ToChars(buf, buf + sizeof buf, std::get<float>(value));
      return "f" + std::string(buf, r.ptr);
    }
    case PrefType::String:
      return "s" + std::get<std::string>(value);
  }
  return "";
}

std::optional<PrefValue> Decode(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const std::string rest = text.substr(1);
  if (text[0] == 's') return PrefValue(rest);
  if (text[0] == 'i') {
    int32_t v = 0;
    auto r = std::from_chars(rest.data(), rest.data() + rest.size(), v);
    if (r.ec != std::errc() || r.ptr != rest.data() + rest.size()) return std::nullopt;
    return PrefValue(v);
  }
  if (text[0] == 'f') {
    float v = 0;
    auto r = FromChars(rest.data(), rest.data() + rest.size(), v);
    if (r.ec != std::errc() || r.ptr != rest.data() + rest.size()) return std::nullopt;
    return PrefValue(v);
  }
  return std::nullopt;
}

class LocalStoragePrefsStore final : public PrefsStore {
 public:
  LocalStoragePrefsStore(std::string name, std::map<std::string, PrefValue> values)
      : PrefsStore(std::move(values)), name_(std::move(name)) {}
  std::string Describe() const override { return "localStorage " + name_; }

  // The items of the store named `name`; an item that does not read back
  // (written by something else) is left alone and logged.
  static std::map<std::string, PrefValue> Load(const std::string& name) {
    std::map<std::string, PrefValue> values;
    char* items = bv_storage_items(Prefix(name).c_str());
    if (!items) return values;
    for (const char* p = items; *p;) {
      std::string key = p;
      p += key.size() + 1;
      std::string text = p;
      p += text.size() + 1;
      if (auto v = Decode(text)) {
        values[key] = *v;
      } else {
        Log::Warning("PlayerPrefs: localStorage item '" + key + "' is not a preference, ignored");
      }
    }
    std::free(items);
    return values;
  }
  static std::string Prefix(const std::string& name) { return name + "\n"; }

 protected:
  bool Persist(const std::string& key, const PrefValue& value) override {
    return bv_storage_set((Prefix(name_) + key).c_str(), Encode(value).c_str()) == 1;
  }
  bool Unpersist(const std::string& key) override { return bv_storage_remove((Prefix(name_) + key).c_str()) == 1; }
  bool UnpersistAll() override { return bv_storage_clear(Prefix(name_).c_str()) == 1; }

 private:
  std::string name_;
};

}  // namespace

std::unique_ptr<PrefsStore> OpenPlatformPrefsStore(const std::filesystem::path& path) {
  if (!bv_storage_available()) {
    Log::Error("PlayerPrefs: no localStorage here (" + path.string() + ")");
    return nullptr;
  }
  const std::string name = path.string();
  return std::make_unique<LocalStoragePrefsStore>(name, LocalStoragePrefsStore::Load(name));
}

}  // namespace engine
