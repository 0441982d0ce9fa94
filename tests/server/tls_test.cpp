// The game session over TLS with a certificate authority made for the test;
// a certificate for another host name is refused.
#include <cstdlib>

#include "server_test_support.h"

using namespace servertest;

// Each test serves one certificate pair and connects a client trusting one CA file; the pair, the
// URL's host and that CA decide whether login succeeds.
void RunGameSession(GameClient& c, server::Database& db);


class Tls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once, so pki stays null and the test body does not run.
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl command not installed";
    pki = std::make_unique<TestPki>(dir);
    ASSERT_TRUE(pki->ok) << "could not make the test certificates";
  }
  // The name picks both files: "good" serves good.pem with good.key from dir.
  std::unique_ptr<TestServer> Serve(const std::string& name) {
    return std::make_unique<TestServer>([&](server::Settings& s) {
      s.tlsCert = dir / (name + ".pem");
      s.tlsKey = dir / (name + ".key");
    });
  }
  // Declared before pki, so it is destroyed after it.
  TempDir dir;
  std::unique_ptr<TestPki> pki;
};

TEST_F(Tls, GameSessionOverTls) {
  auto s = Serve("good");
  ASSERT_TRUE(s->http->tls());
  GameClient c(s->Url("localhost"), "device-tls", dir / "ca.pem");
  RunGameSession(c, *s->db);
}

TEST_F(Tls, WrongHostNameIsRefused) {
  auto s = Serve("wrong");
  GameClient c(s->Url("localhost"), "device-tls-wrong", dir / "ca.pem");
  EXPECT_FALSE(c.Login());
  EXPECT_EQ(c.lastStatus, -1) << "transport failure, not an answer";
  // No user row shows that the refused login left nothing in the database.
  EXPECT_EQ(Count(*s->db, "SELECT COUNT(*) FROM users"), 0);
}

TEST_F(Tls, UnknownAuthorityIsRefused) {
  auto s = Serve("good");
  // A second authority in its own directory: the host name still matches, so only the unknown
  // issuer can cause the refusal.
  TempDir other;
  TestPki otherPki(other);
  ASSERT_TRUE(otherPki.ok);
  GameClient c(s->Url("localhost"), "device-tls-ca", other / "ca.pem");
  EXPECT_FALSE(c.Login());
  EXPECT_EQ(c.lastStatus, -1);
}

TEST_F(Tls, PlainHttpToTheTlsPortGetsNoAnswer) {
  auto s = Serve("good");
  GameClient c("http://127.0.0.1:" + std::to_string(s->port), "device-plain");
  EXPECT_FALSE(c.Login());
  EXPECT_EQ(Count(*s->db, "SELECT COUNT(*) FROM users"), 0);
}
