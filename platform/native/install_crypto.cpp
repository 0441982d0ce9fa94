// The install id's primitives: the system's secure random source through
// getentropy() (the kernel's on the desktop, crypto.getRandomValues in the
// browser) and our own HMAC-SHA256, so that no crypto library is loaded and
// set up at start for one MAC.
#include <unistd.h>

#include <algorithm>

#include "platform/native/install_crypto.h"
#include "platform/sha256.h"

namespace engine::native {

bool SecureRandomBytes(unsigned char* out, size_t n) {
  // getentropy() hands out at most 256 bytes a call.
  for (size_t done = 0; done < n;) {
    const size_t chunk = std::min<size_t>(256, n - done);
    if (getentropy(out + done, chunk) != 0) return false;
    done += chunk;
  }
  return true;
}

bool HmacSha256(const std::string& key, const std::string& message, unsigned char mac[32]) {
  const auto digest = engine::HmacSha256(key, message);
  std::copy(digest.begin(), digest.end(), mac);
  return true;
}

}  // namespace engine::native
