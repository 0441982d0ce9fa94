#include "reward/install_secret.h"

#include <unistd.h>

#include <mutex>
#include <stdexcept>

#include "platform/prefs.h"

namespace InstallSecret {
namespace {

bool WellFormed(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string Fresh() {
  unsigned char bytes[16];
  // getentropy: the system's secure source on Linux and in the browser alike.
  if (getentropy(bytes, sizeof bytes) != 0) throw std::runtime_error("no random source for the install secret");
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

}  // namespace

std::string Get() {
  // Held across check and store so two first callers agree on one secret.
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  std::string stored = engine::PlayerPrefs::GetString(kPrefsKey);
  if (WellFormed(stored)) return stored;
  std::string secret = Fresh();
  engine::PlayerPrefs::SetString(kPrefsKey, secret);
  return secret;
}

}  // namespace InstallSecret
