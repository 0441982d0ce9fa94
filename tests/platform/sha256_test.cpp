// Our SHA-256 (the install id's MAC) against the published test vectors
// and against OpenSSL's HMAC.
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

// Writes the high half of each byte first, in lowercase and with leading zeros kept, to match the
// expected strings: the byte 0x0f gives "0f".
std::string Hex(const uint8_t* b, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) out += {d[b[i] >> 4], d[b[i] & 15]};
  return out;
}

TEST(Sha256Test, PublishedDigests) {
  struct Case {
    std::string data, digest;
  };
  // The 56-byte text no longer leaves room in its 64-byte block for the padding and the length, so
  // a second block is needed. The million bytes fill 15,625 blocks exactly, and the padding gets a
  // block of its own.
  const std::vector<Case> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    auto d = engine::Sha256(c.data);
    EXPECT_EQ(Hex(d.data(), d.size()), c.digest) << c.data.size() << " bytes";
  }
}

TEST(Sha256Test, HmacMatchesOpenSsl) {
  // RFC 4231 case 2, then keys and messages across the block boundaries.
  auto rfc = engine::HmacSha256("Jefe", "what do ya want for nothing?");
  EXPECT_EQ(Hex(rfc.data(), rfc.size()), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // Keys longer than the 64-byte block are hashed first, so 63, 64 and 65 stand on both sides of
  // that change. For messages, 55 bytes is the most that still shares a last block with its
  // padding, 56 spills over, and 119 is 64 + 55.
  for (size_t keyLen : {0, 1, 32, 63, 64, 65, 200})
    for (size_t msgLen : {0, 55, 56, 64, 119, 1000}) {
      // The fill character changes with the length: a 32-byte key is made of 'k' + 4, which is
      // 'o'.
      const std::string key(keyLen, static_cast<char>('k' + keyLen % 7));
      const std::string message(msgLen, static_cast<char>('m' + msgLen % 5));
      unsigned char expected[EVP_MAX_MD_SIZE];
      unsigned int length = 0;
      ASSERT_NE(HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
                     reinterpret_cast<const unsigned char*>(message.data()), message.size(), expected, &length),
                nullptr);
      ASSERT_EQ(length, 32u);
      auto ours = engine::HmacSha256(key, message);
      EXPECT_EQ(Hex(ours.data(), 32), Hex(expected, 32)) << keyLen << "/" << msgLen;
    }
}

}  // namespace
