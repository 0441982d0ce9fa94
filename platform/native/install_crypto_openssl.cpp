/*
 * Implements the install id's two primitives on OpenSSL, under the same signatures as
 * install_crypto.cpp, so a program links one or the other.
 */
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "platform/native/install_crypto.h"

namespace engine::native {

bool SecureRandomBytes(unsigned char* out, size_t n) { return RAND_bytes(out, static_cast<int>(n)) == 1; }

bool HmacSha256(const std::string& key, const std::string& message, unsigned char mac[32]) {
  // Sized for OpenSSL's largest digest; mac is written only after a 32-byte result is confirmed.
  unsigned char full[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), full, &len) ||
      len != 32)
    return false;
  for (int i = 0; i < 32; ++i) mac[i] = full[i];
  return true;
}

}  // namespace engine::native
