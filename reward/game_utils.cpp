/*
 * Makes and stores the ids the game goes by, and holds small helpers for JSON, versions and
 * weighted choice. Both id getters end the same way: look for a non-empty stored text, else build
 * one with NewGuid and store it, under the mutex in State() so that check and store act as one
 * step. GetAccount asks the installed provider first and falls back to the stored id. Version
 * comparison works on views of digit runs and converts nothing to integers.
 */
#include "reward/game_utils.h"

#include <cstdio>
#include <exception>
#include <limits>
#include <mutex>
#include <random>
#include <string_view>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/wall_clock.h"

namespace {

const std::string kAccountKey = "orvia_account";
const std::string kUserLabelKey = "userLabel";

struct UtilsState {
  std::mutex mutex;
  GameUtils::DeviceIdProvider deviceId;
};

UtilsState& State() {
  static UtilsState* state = new UtilsState();  // never destroyed: usable during exit
  return *state;
}

// A random (version 4) GUID as 32 lower-case hex digits, grouped 8-4-4-4-12
// when dashed.
std::string NewGuid(bool dashed) {
  uint64_t hi = engine::Random::Bits();
  uint64_t lo = engine::Random::Bits();
  // Bits 12 to 15 of hi are the first digit of the third group, which therefore reads 4 whatever
  // was drawn.
  hi = (hi & ~0xF000ULL) | 0x4000ULL;                            // version 4
  // The top two bits of lo become 10, so the fourth group starts with 8, 9, a or b.
  lo = (lo & ~(0xC000ULL << 48)) | (0x8000ULL << 48);            // RFC 4122 variant
  char text[40];
  if (dashed) {
    std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx",
                  static_cast<unsigned long long>(hi >> 32), static_cast<unsigned long long>((hi >> 16) & 0xFFFF),
                  static_cast<unsigned long long>(hi & 0xFFFF), static_cast<unsigned long long>(lo >> 48),
                  static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
  } else {
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hi),
                  static_cast<unsigned long long>(lo));
  }
  return text;
}

// The leading decimal digits of a version part, without leading zeros.
std::string_view VersionNumber(std::string_view part) {
  size_t digits = 0;
  while (digits < part.size() && part[digits] >= '0' && part[digits] <= '9') ++digits;
  // The result is a view into the caller's text, so that text must outlive it. "007" gives "7",
  // while "0" and "x" both give an empty view, which is how a missing part equals 0.
  std::string_view number = part.substr(0, digits);
  while (!number.empty() && number.front() == '0') number.remove_prefix(1);
  return number;
}

// Compares two digit runs without leading zeros as numbers of any length.
int CompareNumbers(std::string_view a, std::string_view b) {
  // Without leading zeros the longer run is the larger number: "10" beats "9" by length, though it
  // sorts lower as text. Equal lengths compare digit by digit.
  if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
  int c = a.compare(b);
  return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

void AppendEscaped(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // The cast keeps bytes of 0x80 and above, negative where char is signed, from passing as
        // control characters; UTF-8 text goes through unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
          out += code;
        } else {
          out += c;
        }
    }
  }
}

}  // namespace

std::string GameUtils::DictionaryToJson(const std::map<std::string, std::string>& map) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) out += ",";
    first = false;
    out += "\"";
    AppendEscaped(out, key);
    out += "\": \"";
    AppendEscaped(out, value);
    out += "\"";
  }
  out += "}";
  return out;
}

int64_t GameUtils::CurrentTimeMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(engine::WallClock::Now() - Jan1st1970).count();
}

std::string GameUtils::GetUDID() {
  // Held across check and store so two threads asking first agree on one id.
  std::lock_guard<std::mutex> lock(State().mutex);
  // Only a non-empty text is an id; an empty or mistyped entry would hand
  // every caller an unusable id forever, so it is replaced.
  std::string stored = engine::PlayerPrefs::GetString(CommonUtils_UDID);
  if (!stored.empty()) return stored;
  std::string udid = NewGuid(true) + "-" + std::to_string(CurrentTimeMillis());
  engine::PlayerPrefs::SetString(CommonUtils_UDID, udid);
  return udid;
}

void GameUtils::SetDeviceIdProvider(DeviceIdProvider provider) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().deviceId = std::move(provider);
}

std::string GameUtils::GetAccount() {
  DeviceIdProvider provider;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    // Copied out so the provider runs without the lock: the mutex is not recursive, and a provider
    // calling back into a method that takes it would otherwise block itself.
    provider = State().deviceId;
  }
  std::string device;
  if (provider) {
    // The provider reaches native code; a failure there must not stop the caller.
    try {
      device = provider();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("GameUtils.GetAccount: device id failed: ") + e.what());
    } catch (...) {
      engine::Log::Error("GameUtils.GetAccount: device id failed");
    }
  }
  // The device id is returned without being stored, so once the provider yields nothing the answer
  // becomes the stored or a new account.
  if (!device.empty()) return device;
  std::lock_guard<std::mutex> lock(State().mutex);
  std::string stored = engine::PlayerPrefs::GetString(kAccountKey);
  if (!stored.empty()) return stored;
  std::string account = NewGuid(false);
  engine::PlayerPrefs::SetString(kAccountKey, account);
  return account;
}

std::string GameUtils::GetUserLabel() { return engine::PlayerPrefs::GetString(kUserLabelKey, ""); }

int32_t GameUtils::WeightRandom(const std::vector<int32_t>& weights) {
  // In 64 bits: a list of large weights must not wrap its sum.
  int64_t sum = 0;
  for (int32_t w : weights) sum += w > 0 ? w : 0;
  if (sum <= 0) return -1;
  const int64_t r = static_cast<int64_t>(engine::Random::Below(static_cast<uint64_t>(sum)));
  int64_t running = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    running += weights[i] > 0 ? weights[i] : 0;
    // Weights {2, 0, 3} sum to 5: r of 0 or 1 picks index 0, and 2 to 4 picks index 2. The strict
    // comparison keeps a zero weight from being chosen, since running does not grow there.
    if (running > r) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t GameUtils::compareVersion(const std::string& a, const std::string& b) {
  std::string_view restA = a, restB = b;
  bool moreA = true, moreB = true;
  while (moreA || moreB) {
    std::string_view partA, partB;
    if (moreA) {
      size_t dot = restA.find('.');
      partA = restA.substr(0, dot);
      moreA = dot != std::string_view::npos;
      restA = moreA ? restA.substr(dot + 1) : std::string_view();
    }
    if (moreB) {
      size_t dot = restB.find('.');
      partB = restB.substr(0, dot);
      moreB = dot != std::string_view::npos;
      restB = moreB ? restB.substr(dot + 1) : std::string_view();
    }
    // "1.10" against "1.9" ties on the first part, then 10 beats 9 and 1 is returned. A side that
    // has run out supplies an empty part, so "1.2" and "1.2.0" tie throughout.
    int c = CompareNumbers(VersionNumber(partA), VersionNumber(partB));
    if (c != 0) return c;
  }
  return 0;
}

std::string GameUtils::Capitialize(const std::string& s) {
  if (s.empty()) return "";
  std::string out = s;
  if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

void GameUtils::DebugLogState(bool on) { engine::Log::SetEnabled(on); }
