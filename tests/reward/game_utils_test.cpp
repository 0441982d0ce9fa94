/*
 * Checks the stateless and stored helpers of GameUtils: ids kept in PlayerPrefs, weighted draws,
 * version comparison, flat JSON and small text and log switches. The store and the random
 * generator are shared by the whole process, so the fixture gives each of its tests an empty
 * memory store and a fixed seed. The id tests look at the stored key as well as the returned
 * value, since an id must come back unchanged on the next call. The draw tests reseed where they
 * need an exact sequence.
 */
#include "reward/game_utils.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <stdexcept>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "tests/support/temp_dir.h"

using engine::PlayerPrefs;

namespace {

// Matches a GUID text against a shape: 'x' any lower-case hex digit, 'v' the
// variant digit (8, 9, a or b), anything else itself.
bool HasShape(const std::string& text, const std::string& shape) {
  // Must come first: the loop indexes `shape` by positions in `text`.
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    // True when the character breaks the shape. For "4xxx" the first character must be a literal
    // 4, and the rest may be any of 0-9 and a-f; an upper-case A fails.
    if (shape[i] == 'x' ? !hex : shape[i] == 'v' ? std::string("89ab").find(c) == std::string::npos : c != shape[i])
      return false;
  }
  return true;
}

class GameUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    PlayerPrefs::UseMemoryStore();
    engine::Random::InitState(1234);
  }
  void TearDown() override {
    // One test leaves a provider that throws, and the provider outlives the test, so it is removed
    // here.
    GameUtils::SetDeviceIdProvider(nullptr);
    PlayerPrefs::UseMemoryStore();
  }
};

TEST_F(GameUtilsTest, SharedKeyNamesAreExact) {
  // These are the names values are stored under. A changed name would leave data saved under the
  // old one unread.
  EXPECT_EQ(GameUtils::CommonUtils_UDID, "__CommonUtils_UDID___");
  EXPECT_EQ(GameUtils::CommonUtils_OpenRewardAdTimes, "OpenRewardAdTimes");
  EXPECT_EQ(GameUtils::CommonUtils_TRACKIO, "TrackIOInit");
  EXPECT_EQ(GameUtils::CommonUtils_TRACKIOSEND, "TrackIOInitSend");
  EXPECT_EQ(GameUtils::CommonUtils_TrackIOFirstTime, "TrackIOFirstTime");
  EXPECT_EQ(GameUtils::CommonUtils_APPACTIVE, "APP_Active");
  EXPECT_EQ(GameUtils::CommonUtils_PlayerID, "PlayerId");
  EXPECT_EQ(GameUtils::CommonUtils_PlayerToken, "PlayerToken");
  EXPECT_EQ(GameUtils::CommonUtils_UserType, "Red_User_Type");
  EXPECT_EQ(GameUtils::CommonUtils_SubUserType, "Red_Sub_User_Type");
}

TEST_F(GameUtilsTest, CurrentTimeMillisCountsFromTheEpoch) {
  using namespace std::chrono;
  // The clock is read on both sides of the call, so the value is bounded without assuming how long
  // the call takes.
  int64_t before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  int64_t now = GameUtils::CurrentTimeMillis();
  int64_t after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
  EXPECT_EQ(GameUtils::Jan1st1970.time_since_epoch().count(), 0);
}

TEST_F(GameUtilsTest, UdidIsAVersion4GuidWithItsCreationTimeAndIsMadeOnce) {
  int64_t before = GameUtils::CurrentTimeMillis();
  std::string udid = GameUtils::GetUDID();
  int64_t after = GameUtils::CurrentTimeMillis();
  // 36 characters of GUID and a dash make 37, and at least one digit of the time stamp must
  // follow.
  ASSERT_GT(udid.size(), 37u);
  ASSERT_TRUE(HasShape(udid.substr(0, 37), "xxxxxxxx-xxxx-4xxx-vxxx-xxxxxxxxxxxx-")) << udid;
  const std::string digits = udid.substr(37);
  // Checked before stoll, which would quietly stop at the first character that is not a digit.
  ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << udid;
  int64_t stamp = std::stoll(digits);
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  EXPECT_EQ(PlayerPrefs::GetString("__CommonUtils_UDID___"), udid);
  EXPECT_EQ(GameUtils::GetUDID(), udid);

  // A stored text is returned as it stands, even though it has no GUID shape.
  PlayerPrefs::SetString("__CommonUtils_UDID___", "kept-from-an-old-install");
  EXPECT_EQ(GameUtils::GetUDID(), "kept-from-an-old-install");
  PlayerPrefs::SetInt("__CommonUtils_UDID___", 5);  // not an id: replaced
  std::string replaced = GameUtils::GetUDID();
  EXPECT_TRUE(HasShape(replaced.substr(0, 37), "xxxxxxxx-xxxx-4xxx-vxxx-xxxxxxxxxxxx-")) << replaced;
  // The replacement was stored too; otherwise this call would make yet another id.
  EXPECT_EQ(GameUtils::GetUDID(), replaced);
}

TEST_F(GameUtilsTest, UdidSurvivesAReopenOfTheFileStore) {
  bvtest::TempDir dir;
  ASSERT_TRUE(PlayerPrefs::UseFileStore(dir / "prefs.db"));
  std::string udid = GameUtils::GetUDID();
  // An empty store takes the place of the file, so the next call has to make a new id.
  PlayerPrefs::UseMemoryStore();
  EXPECT_NE(GameUtils::GetUDID(), udid);  // a different install
  ASSERT_TRUE(PlayerPrefs::UseFileStore(dir / "prefs.db"));
  // The memory store held a different id, so this one can only have come from the file.
  EXPECT_EQ(GameUtils::GetUDID(), udid);
}

TEST_F(GameUtilsTest, AccountPrefersTheDeviceIdThenTheStoredIdThenANewOne) {
  std::string made = GameUtils::GetAccount();
  // The same version 4 shape as the UDID but without dashes or time stamp: 32 characters.
  EXPECT_TRUE(HasShape(made, "xxxxxxxxxxxx4xxxvxxxxxxxxxxxxxxx")) << made;
  EXPECT_EQ(PlayerPrefs::GetString("orvia_account"), made);
  EXPECT_EQ(GameUtils::GetAccount(), made);

  // The device id wins although an account is already stored.
  GameUtils::SetDeviceIdProvider([] { return std::string("android-id-1"); });
  EXPECT_EQ(GameUtils::GetAccount(), "android-id-1");

  PlayerPrefs::SetString("orvia_account", "kept");
  // An empty device id counts as none, so the stored account is used.
  GameUtils::SetDeviceIdProvider([] { return std::string(); });
  EXPECT_EQ(GameUtils::GetAccount(), "kept");

  engine::LogCapture log;
  // The exception is caught and logged, and the stored account is used. The lambda names its
  // return type because a body that only throws would otherwise be deduced as void.
  GameUtils::SetDeviceIdProvider([]() -> std::string { throw std::runtime_error("no plugin"); });
  EXPECT_EQ(GameUtils::GetAccount(), "kept");
  EXPECT_TRUE(log.ContainsSubstring("no plugin"));
}

TEST_F(GameUtilsTest, UserLabelIsTheStoredTextOrEmpty) {
  EXPECT_EQ(GameUtils::GetUserLabel(), "");
  PlayerPrefs::SetString("userLabel", "UserB");
  EXPECT_EQ(GameUtils::GetUserLabel(), "UserB");
}

TEST_F(GameUtilsTest, WeightRandomDrawsByWeightAndNeverPicksZero) {
  for (int i = 0; i < 200; ++i) ASSERT_EQ(GameUtils::WeightRandom({0, 0, 5}), 2);
  EXPECT_EQ(GameUtils::WeightRandom({}), -1);
  // With no positive weight there is nothing to draw, and the result is -1, as for an empty list.
  EXPECT_EQ(GameUtils::WeightRandom({0, 0}), -1);
  EXPECT_EQ(GameUtils::WeightRandom({-3, 0}), -1);

  std::vector<int> counts(4);
  const int draws = 8000;
  for (int i = 0; i < draws; ++i) {
    // Negative weights count as 0, so the sum is 4: index 0 has a chance of 1/4, index 2 of 3/4,
    // and the other two none.
    int index = GameUtils::WeightRandom({1, 0, 3, -7});
    ASSERT_TRUE(index == 0 || index == 2) << index;
    ++counts[index];
  }
  // 1:3 within a wide margin (the seed is fixed, so this is not flaky).
  EXPECT_NEAR(counts[0] / double(draws), 0.25, 0.03);

  // Weights whose sum passes 32 bits still draw every positive entry.
  std::vector<int32_t> huge{INT32_MAX, INT32_MAX, INT32_MAX};
  // The sum is 3 x 2147483647 = 6442450941. Added up in 32 bits it would wrap, and some entries
  // could never be drawn.
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) seen.insert(GameUtils::WeightRandom(huge));
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

TEST_F(GameUtilsTest, WeightRandomReplaysWithTheSeed) {
  std::vector<int32_t> weights{5, 1, 9, 2};
  engine::Random::InitState(99);
  std::vector<int> first;
  for (int i = 0; i < 20; ++i) first.push_back(GameUtils::WeightRandom(weights));
  // Going back to the same seed restarts the sequence, so the 20 draws must repeat in order.
  engine::Random::InitState(99);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(GameUtils::WeightRandom(weights), first[i]);
}

// The draw reduces the generator's raw output by our own rule (a uniform
// point below the weight sum), so a seed picks the same entries with every
// standard library: 6 12 3 13 11 3 8 8 below 17 for seed 99.
TEST_F(GameUtilsTest, WeightRandomPinsItsDrawsForAFixedSeed) {
  engine::Random::InitState(99);
  std::vector<int> drawn;
  for (int i = 0; i < 8; ++i) drawn.push_back(GameUtils::WeightRandom({5, 1, 9, 2}));
  // The points map through running sums: 0-4 is entry 0, 5 is entry 1, 6-14 is entry 2, 15-16 is
  // entry 3. So 6 and 12 give 2, and 3 gives 0.
  EXPECT_EQ(drawn, (std::vector<int>{2, 2, 0, 2, 2, 0, 2, 2}));
  engine::Random::InitState(99);
  drawn.clear();
  // Seventeen weights of 1 also add up to 17, but here the index equals the point, which lays the
  // raw draws open.
  for (int i = 0; i < 8; ++i) drawn.push_back(GameUtils::WeightRandom({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(drawn, (std::vector<int>{6, 12, 3, 13, 11, 3, 8, 8}));
}

struct VersionCase {
  const char* a;
  const char* b;
  int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to share the namespace of
// VersionCase. Without it, a failing case would be shown as raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << '"' << c.a << "\" vs \"" << c.b << '"'; }

class CompareVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CompareVersionTest, ComparesPartsAsNumbers) {
  const VersionCase& c = GetParam();
  EXPECT_EQ(GameUtils::compareVersion(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  // Swapping the arguments must flip the sign; for equal versions 0 stays 0.
  EXPECT_EQ(GameUtils::compareVersion(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
}

// Missing or empty parts count as 0, so "1..2" equals "1.0.2". A part's number ends at its first
// non-digit: "2rc1" is 2, while "x" and "-1" are 0. The 20-digit parts do not fit in 64 bits, yet
// must still compare correctly.
INSTANTIATE_TEST_SUITE_P(Cases, CompareVersionTest,
                         ::testing::Values(VersionCase{"2.0", "10.0", -1}, VersionCase{"1.2", "1.2.0", 0},
                                           VersionCase{"1.10", "1.9", 1}, VersionCase{"1.2.0.1", "1.2", 1},
                                           VersionCase{"1.02", "1.2", 0}, VersionCase{"", "0", 0},
                                           VersionCase{"1.2rc1", "1.2", 0}, VersionCase{"1.x", "1.0", 0},
                                           VersionCase{"1.x", "1.1", -1}, VersionCase{"1..2", "1.0.2", 0},
                                           VersionCase{"99999999999999999999.1", "99999999999999999998.9", 1},
                                           VersionCase{"3.-1", "3.0", 0}));

TEST_F(GameUtilsTest, DictionaryToJsonKeepsTheFlatFormatAndEscapes) {
  EXPECT_EQ(GameUtils::DictionaryToJson(std::map<std::string, std::string>{}), "{}");
  EXPECT_EQ(GameUtils::DictionaryToJson(std::map<std::string, std::string>{{"a", "1"}, {"b", "红包"}}),
            "{\"a\": \"1\",\"b\": \"红包\"}");
  // Keys come out in map order, not in the order written: "a" before "z".
  EXPECT_EQ(GameUtils::DictionaryToJson({{"z", "1"}, {"a", "2"}}), "{\"a\": \"2\",\"z\": \"1\"}");

  std::map<std::string, std::string> tricky{{"say \"hi\"", "C:\\dir"}, {"lines", "a\nb\tc\r\x01"}};
  std::string json = GameUtils::DictionaryToJson(tricky);
  EXPECT_EQ(json, "{\"lines\": \"a\\nb\\tc\\r\\u0001\",\"say \\\"hi\\\"\": \"C:\\\\dir\"}");
  // Reading the text back with an independent parser shows that it is valid JSON and that no
  // character was lost.
  nlohmann::json parsed = nlohmann::json::parse(json);
  EXPECT_EQ((parsed.get<std::map<std::string, std::string>>()), tricky);
}

TEST_F(GameUtilsTest, CapitializeUpperCasesOnlyTheFirstCharacter) {
  EXPECT_EQ(GameUtils::Capitialize(""), "");
  EXPECT_EQ(GameUtils::Capitialize("admob"), "Admob");
  EXPECT_EQ(GameUtils::Capitialize("aBc def"), "ABc def");
  EXPECT_EQ(GameUtils::Capitialize("Max"), "Max");
  EXPECT_EQ(GameUtils::Capitialize("1st"), "1st");
  // The é takes two bytes in UTF-8 and is left alone; changing its first byte by itself would
  // corrupt the text.
  EXPECT_EQ(GameUtils::Capitialize("éa"), "éa");
}

TEST_F(GameUtilsTest, DebugLogStateSwitchesTheLog) {
  engine::LogCapture log;
  GameUtils::DebugLogState(false);
  engine::Log::Info("hidden");
  // Also leaves the log switched on for the tests that follow.
  GameUtils::DebugLogState(true);
  engine::Log::Info("shown");
  EXPECT_FALSE(log.Contains("hidden"));
  EXPECT_TRUE(log.Contains("shown"));
}

}  // namespace
