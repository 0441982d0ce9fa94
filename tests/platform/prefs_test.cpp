/*
 * Exercises the preference store through its static interface, first with one suite run against
 * both the memory and the file backend, then with file-only cases for failed switches, foreign
 * rows, unusable files and the default path. The chosen store is process-wide state, so the store
 * fixtures select one in SetUp and return to the memory store in TearDown. Durability is tested by
 * opening the same path again, which makes the file store read its values from disk. Damage is
 * done from outside with raw bytes, direct SQLite calls or file modes, and the captured log shows
 * what was reported.
 */
#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/log.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"

using engine::LogCapture;
using engine::PlayerPrefs;
using engine::PrefType;
using engine::PrefValue;
namespace fs = std::filesystem;

namespace {

// Binary mode leaves the bytes as they are, so two files can be compared exactly. A file that
// cannot be opened yields an empty string, not a failure.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces the whole content; the stream closes at the end of the function, so the bytes are
// flushed before a caller opens the path.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The store files kept aside in dir (their journals left out).
std::vector<fs::path> KeptAside(const fs::path& dir) {
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    // rfind with position 0 matches only at the start of the name, so prefs.db itself does not
    // count. Skipping "-wal" names keeps the result at one entry per store file.
    if (name.rfind("prefs.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos) kept.push_back(entry.path());
  }
  return kept;
}

// Runs SQL on a file outside the store, as another program would.
void RawSql(const fs::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // sqlite3_open creates a missing file, which MakeForeignDatabase relies on.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The message is copied before sqlite3_free releases it, and the connection is closed before the
  // last assertion, because a failing ASSERT leaves the function at once.
  std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The same behaviour is checked against both backends.
class PlayerPrefsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    // A store is selected before DeleteAll, so the deletion hits this test's own store and not
    // whichever one was active before.
    Reopen();
    ASSERT_TRUE(PlayerPrefs::DeleteAll());
  }
  // TearDown runs before the fixture's members are destroyed, so the store has left the file by
  // the time dir_ goes.
  void TearDown() override { PlayerPrefs::UseMemoryStore(); }

  bool IsFile() const { return std::string(GetParam()) == "file"; }
  fs::path StorePath() const { return dir_ / "prefs.db"; }
  // The file store reads everything back from disk; the memory store stays.
  void Reopen() {
    if (IsFile()) ASSERT_TRUE(PlayerPrefs::UseFileStore(StorePath()));
    else if (!opened_) PlayerPrefs::UseMemoryStore();
    opened_ = true;
  }

  bvtest::TempDir dir_;
  // Once set, Reopen leaves the memory backend alone: selecting it again would begin an empty
  // store and lose the values under test.
  bool opened_ = false;
};

TEST_P(PlayerPrefsTest, ValuesRoundTripExactlyAndSurviveAReopen) {
  // The explicit length of 7 keeps the bytes after the zero; built from the literal alone, the
  // string would end after "a".
  const std::string binary("a\0b\xff\"'\\", 7);
  ASSERT_TRUE(PlayerPrefs::SetInt("max", std::numeric_limits<int32_t>::max()));
  ASSERT_TRUE(PlayerPrefs::SetInt("min", std::numeric_limits<int32_t>::min()));
  ASSERT_TRUE(PlayerPrefs::SetFloat("tenth", 0.1f));
  ASSERT_TRUE(PlayerPrefs::SetFloat("inf", -std::numeric_limits<float>::infinity()));
  ASSERT_TRUE(PlayerPrefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN()));
  ASSERT_TRUE(PlayerPrefs::SetString("text", "金币 gold"));
  ASSERT_TRUE(PlayerPrefs::SetString("binary", binary));
  ASSERT_TRUE(PlayerPrefs::SetString("empty", ""));
  // A four-byte key with a zero inside. The later HasKey("k") check fails if a backend cuts keys
  // off at that zero.
  ASSERT_TRUE(PlayerPrefs::SetString(std::string("k\0ey", 4), "odd key"));
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("max"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(PlayerPrefs::GetInt("min"), std::numeric_limits<int32_t>::min());
  // Compared without a tolerance: 0.1f has no exact binary form, so a backend that rounds it on
  // the way to disk fails here.
  EXPECT_EQ(PlayerPrefs::GetFloat("tenth"), 0.1f);
  EXPECT_EQ(PlayerPrefs::GetFloat("inf"), -std::numeric_limits<float>::infinity());
  // NaN is unequal even to itself, so EXPECT_EQ could not pass here.
  EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan")));
  EXPECT_EQ(PlayerPrefs::GetString("text"), "金币 gold");
  EXPECT_EQ(PlayerPrefs::GetString("binary"), binary);
  EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
  // The non-empty default tells a stored empty string from an absent key, which would answer
  // "default".
  EXPECT_EQ(PlayerPrefs::GetString("empty", "default"), "");
  EXPECT_EQ(PlayerPrefs::GetString(std::string("k\0ey", 4)), "odd key");
  EXPECT_FALSE(PlayerPrefs::HasKey("k"));
}

TEST_P(PlayerPrefsTest, EachKeyHoldsOneTypedSlot) {
  PlayerPrefs::SetInt("i", 7);
  PlayerPrefs::SetFloat("f", 2.5f);
  // The text looks like a number on purpose: a getter that converted it would return 12 below, not
  // the default -1.
  PlayerPrefs::SetString("s", "12");
  // Another type's getter answers the default, never a conversion.
  EXPECT_EQ(PlayerPrefs::GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(PlayerPrefs::GetString("i", "none"), "none");
  EXPECT_EQ(PlayerPrefs::GetInt("f", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetInt("absent", 42), 42);
  EXPECT_EQ(PlayerPrefs::GetInt("absent"), 0);
  EXPECT_EQ(PlayerPrefs::TypeOfKey("f"), PrefType::Float);

  // Setting another type replaces value and type.
  PlayerPrefs::SetString("i", "now text");
  // Reading back from disk shows that the type was replaced in the file too, with no integer left
  // under the same key.
  Reopen();
  EXPECT_EQ(PlayerPrefs::TypeOfKey("i"), PrefType::String);
  EXPECT_EQ(PlayerPrefs::GetInt("i", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetString("i"), "now text");
}

TEST_P(PlayerPrefsTest, DeletesAndListingsAreDurable) {
  for (const char* key : {"b", "a", "c", "B"}) PlayerPrefs::SetInt(key, 1);
  // Keys come in byte order, not in order of insertion or alphabetically without case: "B" is 0x42
  // and sorts before "a" at 0x61.
  EXPECT_EQ(PlayerPrefs::Keys(), (std::vector<std::string>{"B", "a", "b", "c"}));
  ASSERT_TRUE(PlayerPrefs::DeleteKey("a"));
  // Deleting an absent key counts as success.
  ASSERT_TRUE(PlayerPrefs::DeleteKey("never there"));
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_EQ(PlayerPrefs::Snapshot(), (std::map<std::string, PrefValue>{{"B", 1}, {"b", 1}, {"c", 1}}));
  ASSERT_TRUE(PlayerPrefs::DeleteAll());
  Reopen();
  EXPECT_TRUE(PlayerPrefs::Keys().empty());
}

TEST_P(PlayerPrefsTest, ConcurrentReadersAndWritersSeeWholeValues) {
  constexpr int kThreads = 4, kRounds = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kRounds; ++i) {
        PlayerPrefs::SetInt("t" + std::to_string(t), i);
        // Each thread writes 64 copies of its own letter, 'a' to 'd', so a torn value shows up as
        // a string that differs from 64 copies of its first character.
        PlayerPrefs::SetString("shared", std::string(64, static_cast<char>('a' + t)));
        std::string seen = PlayerPrefs::GetString("shared");
        // Never a mix of two writers' texts.
        EXPECT_EQ(seen, std::string(64, seen[0]));
        (void)PlayerPrefs::Keys();
      }
    });
  }
  // All threads must be finished before Reopen switches the store they use.
  for (auto& thread : threads) thread.join();
  Reopen();
  // Every thread has a key of its own, so its last write, 49, must be there whatever the
  // interleaving was.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(PlayerPrefs::GetInt("t" + std::to_string(t)), kRounds - 1);
}

// The parameter text serves twice: IsFile compares it to pick the backend, and it becomes the
// suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, PlayerPrefsTest, ::testing::Values("memory", "file"),
                         [](const auto& info) { return std::string(info.param); });

TEST(PlayerPrefsStores, UseMemoryStoreStartsEmpty) {
  PlayerPrefs::UseMemoryStore();
  PlayerPrefs::SetInt("x", 1);
  // Selecting the memory store again discards "x"; the fixtures depend on this for a clean start.
  PlayerPrefs::UseMemoryStore();
  EXPECT_FALSE(PlayerPrefs::HasKey("x"));
  EXPECT_EQ(PlayerPrefs::StoreDescription(), "memory");
}

// A private directory with the store file's place in it; the file store is
// left again at the end so no test leaves a file open for the next.
template <typename Base>
class WithStoreFile : public Base {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    PlayerPrefs::UseMemoryStore();  // never the player's own file
  }
  void TearDown() override { PlayerPrefs::UseMemoryStore(); }
  // Writes a store holding key = value and closes it, folding its WAL in.
  void MakeStore(const std::string& key, int32_t value) {
    ASSERT_TRUE(PlayerPrefs::UseFileStore(path));
    ASSERT_TRUE(PlayerPrefs::SetInt(key, value));
    PlayerPrefs::UseMemoryStore();
  }
  bvtest::TempDir dir;
  // Must stay below dir: members are initialised in order of declaration, and this initialiser
  // reads dir.
  fs::path path = dir / "prefs.db";
};

using StoreFileTest = WithStoreFile<::testing::Test>;

TEST_F(StoreFileTest, AFailedSwitchKeepsTheCurrentStore) {
  PlayerPrefs::SetInt("kept", 5);
  LogCapture log;
  // A directory where the file should be: nothing to open, nothing to move.
  EXPECT_FALSE(PlayerPrefs::UseFileStore(dir.path()));
  EXPECT_TRUE(log.ContainsSubstring(dir.path().string()));
  EXPECT_TRUE(fs::is_directory(dir.path()));
  EXPECT_EQ(PlayerPrefs::GetInt("kept"), 5);
  // An empty path is refused as well, and the store in use again keeps its values.
  EXPECT_FALSE(PlayerPrefs::UseFileStore(""));
  EXPECT_EQ(PlayerPrefs::GetInt("kept"), 5);
}

TEST_F(StoreFileTest, CreatesMissingDirectoriesAndLogsItsPath) {
  fs::path deep = dir / "a/b/prefs.db";
  // Capturing starts before the switch because the path is logged during it.
  LogCapture log;
  ASSERT_TRUE(PlayerPrefs::UseFileStore(deep));
  EXPECT_TRUE(log.Contains("PlayerPrefs: using " + deep.string()));
  EXPECT_EQ(PlayerPrefs::StoreDescription(), deep.string());
}

TEST_F(StoreFileTest, RowsWrittenByOthersAreSkippedNotDropped) {
  MakeStore("good", 3);
  // Neither row comes from the store's own setters, and 9999999999 lies above 2147483647, the
  // largest int32_t. Loading must go on past both, name each in the log and still deliver "good".
  RawSql(path, "INSERT INTO prefs VALUES('weird', 9, 'x'); INSERT INTO prefs VALUES('big', 0, 9999999999);");
  LogCapture log;
  ASSERT_TRUE(PlayerPrefs::UseFileStore(path));
  EXPECT_EQ(PlayerPrefs::Keys(), std::vector<std::string>{"good"});
  EXPECT_TRUE(log.ContainsSubstring("\"weird\""));
  EXPECT_TRUE(log.ContainsSubstring("\"big\""));
}

TEST_F(StoreFileTest, AChangeThatCannotReachTheFileIsReportedAndHoldsForTheRun) {
  ASSERT_TRUE(PlayerPrefs::UseFileStore(path));
  ASSERT_TRUE(PlayerPrefs::SetInt("a", 1));
  RawSql(path, "DROP TABLE prefs");  // pulled away underneath the open store
  LogCapture log;
  EXPECT_FALSE(PlayerPrefs::SetInt("b", 2));
  EXPECT_FALSE(PlayerPrefs::DeleteKey("a"));
  EXPECT_TRUE(log.ContainsSubstring("PlayerPrefs: cannot write \"b\" in " + path.string()));
  EXPECT_TRUE(log.ContainsSubstring("PlayerPrefs: cannot delete \"a\" in " + path.string()));
  // The failed calls still changed what this run sees: "b" reads as 2 and "a" is gone, though both
  // calls returned false.
  EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
}

// A bad file is kept aside byte for byte and a fresh, working store replaces it.
struct BadFile {
  const char* name;
  // Called from the test body with the store path. A failed ASSERT inside a maker only returns
  // from the maker, so the test checks HasFatalFailure afterwards.
  void (*make)(const fs::path& path);
};

// 5014 bytes that do not begin with SQLite's header, so the file is no database at all.
void MakeGarbage(const fs::path& path) { WriteFile(path, std::string(5000, 'x') + "not a database"); }

// A valid database whose table has the expected name but other columns, so the fault lies in the
// schema and not in the file format.
void MakeForeignDatabase(const fs::path& path) { RawSql(path, "CREATE TABLE prefs(a, b); INSERT INTO prefs VALUES(1, 2);"); }

void MakeDamagedPages(const fs::path& path) {
  ASSERT_TRUE(PlayerPrefs::UseFileStore(path));
  // 300 values of 100 bytes make at least 30000 bytes, enough to pass the size check of 16384
  // below.
  for (int i = 0; i < 300; ++i) PlayerPrefs::SetString("key" + std::to_string(i), std::string(100, 'v'));
  PlayerPrefs::UseMemoryStore();  // closes the file and folds the WAL into it
  // With a leftover WAL, some pages might exist only there, and damaging the main file would not
  // be a sure test.
  ASSERT_FALSE(fs::exists(path.string() + "-wal"));
  std::string bytes = ReadFile(path);
  ASSERT_GT(bytes.size(), 4u * 4096);
  // Overwrites bytes 8192 to 16383 and leaves the first 8192 intact, so the file still starts like
  // a proper database and the damage sits further in.
  for (size_t i = 2 * 4096; i < 4 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
  WriteFile(path, bytes);
}

// gtest finds this by argument-dependent lookup, so it must stay in BadFile's namespace; without
// it a failure would print the struct's raw bytes.
void PrintTo(const BadFile& bad, std::ostream* os) { *os << bad.name; }

class BadStoreFileTest : public WithStoreFile<::testing::TestWithParam<BadFile>> {};

TEST_P(BadStoreFileTest, IsKeptAsideAndReplacedByAFreshStore) {
  GetParam().make(path);
  if (HasFatalFailure()) return;
  // Read before the store is opened, because opening moves the bad file away and puts a new one at
  // this path.
  const std::string original = ReadFile(path);

  LogCapture log;
  ASSERT_TRUE(PlayerPrefs::UseFileStore(path));
  EXPECT_TRUE(log.ContainsSubstring("PlayerPrefs: store file " + path.string() + " is unusable"));
  EXPECT_TRUE(PlayerPrefs::Keys().empty());

  std::vector<fs::path> aside = KeptAside(dir.path());
  ASSERT_EQ(aside.size(), 1u);
  // Comparing inside EXPECT_TRUE keeps thousands of raw bytes out of the failure message.
  EXPECT_TRUE(ReadFile(aside[0]) == original) << "the kept file differs from the bad one";

  PlayerPrefs::SetInt("fresh", 1);
  // Opening the same path once more reads "fresh" back from disk, which proves that the
  // replacement really stores values.
  ASSERT_TRUE(PlayerPrefs::UseFileStore(path));
  EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadStoreFileTest,
                         ::testing::Values(BadFile{"Garbage", MakeGarbage}, BadFile{"ForeignSchema", MakeForeignDatabase},
                                           BadFile{"DamagedPages", MakeDamagedPages}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs in a child that, when root, drops to an unprivileged user so that file
// modes apply; the child's exit code is its verdict.
TEST_F(StoreFileTest, AFileThatMayNotBeReadIsKeptAside) {
  MakeStore("progress", 12);
  // Renaming the old file and creating a new one need write access to the directory, not to the
  // file, so the unprivileged child gets it here.
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(path, fs::perms::none);

  // MakeStore has gone back to the memory store, so no open SQLite connection is carried across
  // the fork, which SQLite does not support.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group goes first: after setuid has given up root, setgid would no longer be permitted.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    LogCapture log;
    if (!PlayerPrefs::UseFileStore(path)) _exit(11);
    if (!PlayerPrefs::Keys().empty()) _exit(12);
    if (!log.ContainsSubstring("PlayerPrefs: store file " + path.string() + " is unusable")) _exit(13);
    if (!PlayerPrefs::SetInt("fresh", 1)) _exit(14);
    // _exit runs no destructors, so the file is closed by hand first. For the same reason the
    // child neither destroys dir nor runs on into the remaining tests.
    PlayerPrefs::UseMemoryStore();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit code means something only if the child ended normally and was not killed by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The old file, with the player's progress, is still there under its new name.
  std::vector<fs::path> kept = KeptAside(dir.path());
  ASSERT_EQ(kept.size(), 1u);
  // A rename keeps the mode, so the kept file still has no permissions; its owner, the parent,
  // must restore them before opening it.
  fs::permissions(kept[0], fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(PlayerPrefs::UseFileStore(kept[0]));
  EXPECT_EQ(PlayerPrefs::GetInt("progress"), 12);
}

TEST_F(StoreFileTest, ASecondBadFileDoesNotReplaceTheFirstOneKeptAside) {
  for (char fill : {'1', '2'}) {
    WriteFile(path, std::string(4096, fill));
    ASSERT_TRUE(PlayerPrefs::UseFileStore(path));
    // Closes the fresh store, since the next round overwrites the file at the same path.
    PlayerPrefs::UseMemoryStore();
  }
  // Collects contents, not names: if the second bad file had replaced the first, one entry would
  // be left instead of two.
  std::set<std::string> kept;
  for (const fs::path& file : KeptAside(dir.path())) kept.insert(ReadFile(file));
  EXPECT_TRUE(kept == (std::set<std::string>{std::string(4096, '1'), std::string(4096, '2')}))
      << kept.size() << " distinct files kept";
}

// Where the default store and other per-user files go.
struct DataDirCase {
  const char* name;
  std::optional<std::string> prefsEnv;  // "<tmp>" is replaced by the test's directory
  std::optional<std::string> xdg;
  std::string expected;                 // relative to the test's directory
};

void PrintTo(const DataDirCase& c, std::ostream* os) { *os << c.name; }

class DefaultPathTest : public ::testing::TestWithParam<DataDirCase> {};

TEST_P(DefaultPathTest, FollowsTheEnvironment) {
  bvtest::TempDir dir;
  // Expansion waits until the test runs, because dir does not exist when the parameter list is
  // built. "<tmp>" is 5 characters, so "<tmp>/xdg" becomes dir followed by "/xdg". Absent and
  // empty values pass through unchanged and stay separate cases.
  auto expand = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
    if (!v) return std::nullopt;
    std::string s = *v;
    if (s.rfind("<tmp>", 0) == 0) s = dir.path().string() + s.substr(5);
    return s;
  };
  // HOME points into dir, so the fallback cases create their folders there and not in the real
  // home directory.
  bvtest::ScopedEnv home("HOME", dir.path().string() + "/home");
  bvtest::ScopedEnv prefs("BRICKVOLLEY_PREFS", expand(GetParam().prefsEnv));
  bvtest::ScopedEnv xdg("XDG_DATA_HOME", expand(GetParam().xdg));
  EXPECT_EQ(PlayerPrefs::DefaultPath(), dir.path() / GetParam().expected);
  // Without an override, DefaultPath must also have created the parent folder. The check is
  // skipped for any prefsEnv that holds a value, even the empty one.
  if (!GetParam().prefsEnv) {
    EXPECT_TRUE(fs::is_directory(PlayerPrefs::DefaultPath().parent_path()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultPathTest,
    ::testing::Values(DataDirCase{"EnvironmentOverrideWins", "<tmp>/custom.db", "<tmp>/xdg", "custom.db"},
                      DataDirCase{"XdgDataHome", std::nullopt, "<tmp>/xdg", "xdg/brickvolley/prefs.db"},
                      DataDirCase{"EmptyOverrideIsIgnored", "", "<tmp>/xdg", "xdg/brickvolley/prefs.db"},
                      DataDirCase{"RelativeXdgIsIgnored", std::nullopt, "rel/xdg", "home/.local/share/brickvolley/prefs.db"},
                      DataDirCase{"HomeFallback", std::nullopt, std::nullopt, "home/.local/share/brickvolley/prefs.db"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserDataDir, ReportsADirectoryThatCannotBeMade) {
  engine::Log::SetEcho(false);
  bvtest::TempDir dir;
  // A regular file stands where the data directory should be, so creating "brickvolley" below it
  // fails whatever rights the user has.
  WriteFile(dir / "file", "in the way");
  bvtest::ScopedEnv xdg("XDG_DATA_HOME", (dir / "file").string());
  LogCapture log;
  EXPECT_EQ(engine::UserDataDir(), std::nullopt);
  EXPECT_TRUE(log.ContainsSubstring((dir / "file" / "brickvolley").string()));
}

}  // namespace
