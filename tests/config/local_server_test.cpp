// "{localServer}" in configuration stands for the game's own server.
#include "config/local_server.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalServerAddress, ThePlaceholderBecomesTheRunningServersAddress) {
  LocalServer::SetAddress("http://127.0.0.1:4321");
  const std::pair<const char*, const char*> cases[] = {
      {"{localServer}", "http://127.0.0.1:4321"},
      {"{localServer}/config?version={0}&t={1}", "http://127.0.0.1:4321/config?version={0}&t={1}"},
      {R"({"a":["{localServer}","{localServer}/x"]})", R"({"a":["http://127.0.0.1:4321","http://127.0.0.1:4321/x"]})"},
      {"https://rewards.example", "https://rewards.example"},
      {"{localserver}", "{localserver}"},  // the name is exact
      {"", ""},
  };
  for (auto [text, resolved] : cases) EXPECT_EQ(LocalServer::Resolve(text), resolved) << text;
  // None running: left as it is (the address cannot be reached).
  LocalServer::SetAddress("");
  EXPECT_EQ(LocalServer::Resolve("{localServer}/login/v2"), "{localServer}/login/v2");
}

}  // namespace
