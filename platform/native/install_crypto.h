#pragma once
// The two cryptographic primitives the install id rests on
// (install_crypto.cpp: the system's random source and our own SHA-256).
#include <cstddef>
#include <string>

namespace engine::native {

// `n` bytes from the system's secure random source; false when it fails.
bool SecureRandomBytes(unsigned char* out, size_t n);
// HMAC-SHA256 of `message` under `key` (32 bytes into `mac`); false on failure.
bool HmacSha256(const std::string& key, const std::string& message, unsigned char mac[32]);

}  // namespace engine::native
