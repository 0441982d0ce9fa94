#pragma once
// SHA-256 and HMAC-SHA256 (FIPS 180-4, RFC 2104): the install id's MAC,
// without a crypto library to load and set up.
#include <array>
#include <cstdint>
#include <string>

namespace engine {

std::array<uint8_t, 32> Sha256(const std::string& data);
std::array<uint8_t, 32> HmacSha256(const std::string& key, const std::string& message);

}  // namespace engine
