#include "reward/install_secret.h"

#include <gtest/gtest.h>

#include "platform/prefs.h"

using engine::PlayerPrefs;

TEST(InstallSecret, MadeOnceKeptAndDamagedEntriesReplaced) {
  PlayerPrefs::UseMemoryStore();
  std::string first = InstallSecret::Get();
  ASSERT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
  EXPECT_EQ(PlayerPrefs::GetString(InstallSecret::kPrefsKey), first);
  EXPECT_EQ(InstallSecret::Get(), first) << "the same secret on every request";

  // A stored entry that is not a secret of ours is replaced, never sent.
  for (const char* damaged : {"", "short", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdeg",
                              "0123456789abcdef0123456789abcdef0"}) {
    PlayerPrefs::SetString(InstallSecret::kPrefsKey, damaged);
    std::string got = InstallSecret::Get();
    EXPECT_NE(got, damaged);
    EXPECT_EQ(got.size(), 32u) << damaged;
    EXPECT_EQ(PlayerPrefs::GetString(InstallSecret::kPrefsKey), got);
  }
  // A fresh store (another installation) gets a secret of its own.
  PlayerPrefs::UseMemoryStore();
  EXPECT_NE(InstallSecret::Get(), first);
}
