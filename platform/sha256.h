#pragma once
// SHA-256 and HMAC-SHA256 (FIPS 180-4, RFC 2104) for platforms without a
// crypto library (the web build); the desktop uses OpenSSL's.
#include <array>
#include <cstdint>
#include <string>

namespace engine {

std::array<uint8_t, 32> Sha256(const std::string& data);
std::array<uint8_t, 32> HmacSha256(const std::string& key, const std::string& message);

}  // namespace engine
