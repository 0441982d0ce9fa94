/*
 * Checks how a resource name becomes file content: overrides are consulted first, then the search
 * roots in order, and within them the bare name before the known extensions. Roots and overrides
 * are process-wide, so the fixture sets its own root before each test and clears both afterwards;
 * a test that adds a root has to remove it itself. Several tests load a name, change the files or
 * roots and load it again, to show that no earlier answer lingers. Names that could lead out of a
 * root must be refused and logged, while a plain miss stays silent.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "platform/log.h"
#include "tests/support/temp_dir.h"

using engine::LogCapture;
using engine::Resources;
namespace fs = std::filesystem;

namespace {

// An assets root with a secret file next to it that no path may reach.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    root_ = dir_ / "assets";
    Put("secret", "outside the root");
    Resources::SetRoot(root_);
  }
  void TearDown() override {
    Resources::ClearOverrides();
    // An empty root withdraws the one set by the call, so the environment or the build's folders
    // decide again.
    Resources::SetRoot("");
  }
  void Put(const std::string& relative, const std::string& text) {
    // Only the exact name "secret" lands in dir_, one level above the root, where "../secret"
    // would find it.
    fs::path file = (relative == "secret" ? dir_.path() : root_) / relative;
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the next load sees the full
    // text.
    std::ofstream(file, std::ios::binary) << text;
  }

  bvtest::TempDir dir_;
  // SetUp only computes this path; the directory itself appears with the first Put below it.
  fs::path root_;
};

TEST_F(ResourcesTest, TriesTheExactNameThenTxtJsonBytes) {
  Put("exact", "exact");
  // Both "exact" and "exact.txt" exist, so the first expectation shows that the bare name wins.
  Put("exact.txt", "txt");
  Put("map/mapdata12.txt", "txt");
  Put("map/mapdata12.json", "json");
  Put("Configs/GameConfig/GameConfig.json", "{\"a\":1}");
  // Pairs with the .json file of the same name: .json must be tried before .bytes, as .txt is
  // before .json for mapdata12.
  Put("Configs/GameConfig/GameConfig.bytes", "bytes");
  Put("raw.bytes", std::string("\0\1\2", 3));
  EXPECT_EQ(Resources::LoadText("exact"), "exact");
  EXPECT_EQ(Resources::LoadText("map/mapdata12"), "txt");
  EXPECT_EQ(Resources::LoadText("Configs/GameConfig/GameConfig"), "{\"a\":1}");
  EXPECT_EQ(Resources::LoadText("raw"), std::string("\0\1\2", 3));
  // A name with its extension is found as the exact name, even though the .txt file wins for the
  // bare name.
  EXPECT_EQ(Resources::LoadText("map/mapdata12.json"), "json");
  EXPECT_TRUE(Resources::Exists("raw"));
}

// Whole files of any size, empty ones too; a folder with a resource's name
// is no resource (the next extension is tried); a root given with a
// trailing slash finds the same files.
TEST_F(ResourcesTest, FilesAreReadWholeAndFoldersAreSkipped) {
  std::string big;
  // Running numbers, with a line break after each multiple of 7, make every stretch of the text
  // different, so a block lost or read twice would change the result.
  for (int i = 0; big.size() < 100000; ++i) big += std::to_string(i) + (i % 7 ? ' ' : '\n');
  Put("big.txt", big);
  Put("empty.json", "");
  // This turns "level" into a folder, so the try with the exact name meets a directory and must
  // move on to level.txt.
  Put("level/inside", "not me");
  Put("level.txt", "the file");
  EXPECT_EQ(Resources::LoadText("big"), big);
  EXPECT_EQ(Resources::LoadText("empty"), "");
  EXPECT_TRUE(Resources::Exists("empty"));
  EXPECT_EQ(Resources::LoadText("level"), "the file");
  Resources::SetRoot(root_.string() + "/");
  EXPECT_EQ(Resources::LoadText("level"), "the file");
  EXPECT_EQ(Resources::LoadText("big"), big);
}

TEST_F(ResourcesTest, MissingResourcesAnswerEmptyWithoutAnError) {
  Put("map/mapdata1.txt", "x");
  LogCapture log;
  EXPECT_EQ(Resources::LoadText("map/mapdata2"), std::nullopt);
  EXPECT_EQ(Resources::LoadText("map"), std::nullopt);  // a directory is no resource
  EXPECT_FALSE(Resources::Exists("map/mapdata2"));
  // Callers may probe for optional resources: a miss logs nothing at all.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ResourcesTest, PathsThatCouldLeaveTheRootAreRefusedAndLogged) {
  Put("a..b.txt", "dots inside a name are fine");
  // Names a file that does exist, so the empty answer must come from the refusal and not from a
  // miss.
  const std::string abs = (dir_ / "secret").string();
  // The 18-byte entry hides "/../../secret" behind a zero byte. Code that stopped at the zero
  // would see only "a..b", which exists as a .txt file, and would accept it.
  for (const std::string& bad : {std::string("../secret"), std::string("map/../../secret"), std::string(".."),
                                 std::string("map/.."), abs, std::string("/etc/passwd"),
                                 std::string("a..b\0/../../secret", 18), std::string("")}) {
    // A new capture for each path, so that a message about an earlier path cannot satisfy the
    // check.
    LogCapture log;
    EXPECT_EQ(Resources::LoadText(bad), std::nullopt) << bad;
    EXPECT_FALSE(Resources::Exists(bad)) << bad;
    EXPECT_FALSE(Resources::Override(bad, "x")) << bad;
    EXPECT_TRUE(log.ContainsSubstring("Resources: refused unsafe resource path")) << bad;
  }
  // Two dots are refused only as a whole path segment, not inside a name.
  EXPECT_EQ(Resources::LoadText("a..b"), "dots inside a name are fine");
}

TEST_F(ResourcesTest, OverridesComeFirstUntilCleared) {
  Put("map/mapdata12.txt", "file");
  ASSERT_TRUE(Resources::Override("map/mapdata12", "scenario"));
  ASSERT_TRUE(Resources::Override("only/override.json", "{}"));
  EXPECT_EQ(Resources::LoadText("map/mapdata12"), "scenario");
  // The override was registered with ".json" and is found without it, so the extensions are tried
  // for overrides too.
  EXPECT_EQ(Resources::LoadText("only/override"), "{}");
  EXPECT_TRUE(Resources::Exists("only/override"));
  Resources::ClearOverrides();
  EXPECT_EQ(Resources::LoadText("map/mapdata12"), "file");
  EXPECT_FALSE(Resources::Exists("only/override"));
}

TEST_F(ResourcesTest, FileChangesShowOnTheNextLoad) {
  Put("t.txt", "one");
  EXPECT_EQ(Resources::LoadText("t"), "one");
  // The new text has the same length as the old, so a check of the file size alone would not
  // notice the change.
  Put("t.txt", "two");
  EXPECT_EQ(Resources::LoadText("t"), "two");
}

// Only the build's own asset folders are taken as unchanging: a file that
// appears in a folder a caller or the environment names is found on the
// next load, even after a load that missed it.
TEST_F(ResourcesTest, AFileAddedAfterAMissIsFoundInRootsTheCallerNames) {
  const fs::path extra = dir_ / "extra";
  const fs::path env = dir_ / "env";
  const fs::path generated = dir_ / "generated";
  bvtest::ScopedEnv generatedEnv("BRICKVOLLEY_GENERATED_ASSETS", generated.string());
  // None of these directories exists yet; a root may be added before its folder is created.
  Resources::AddRoot(extra);
  struct Case {
    const char* name;
    fs::path dir;
    bool viaEnvironment;  // the assets root from BRICKVOLLEY_ASSETS instead of SetRoot
  } cases[] = {
      {"late/root", root_, false},
      {"late/extra", extra, false},
      {"late/generated", generated, false},
      {"late/env", env, true},
  };
  for (const Case& c : cases) {
    // Being optional, the variable is set for a single case yet outlives the if block; it is
    // restored at the end of that round.
    std::optional<bvtest::ScopedEnv> assetsEnv;
    if (c.viaEnvironment) {
      assetsEnv.emplace("BRICKVOLLEY_ASSETS", env.string());
      // A root set by the call beats the environment, so it has to be withdrawn first.
      Resources::SetRoot("");
    }
    // This miss has to come before the file is written: a remembered miss would make the second
    // load fail.
    EXPECT_EQ(Resources::LoadText(c.name), std::nullopt) << c.name;
    fs::create_directories((c.dir / c.name).parent_path());
    std::ofstream(c.dir / (std::string(c.name) + ".json"), std::ios::binary) << c.name;
    EXPECT_EQ(Resources::LoadText(c.name), c.name) << c.name;
    Resources::SetRoot(root_);
  }
  // TearDown does not remove extra roots, so this one would stay for later tests.
  Resources::RemoveRoot(extra);
}

// A name missing from the build's own folders is remembered as missing only
// while those are the only folders searched: a root the caller adds later
// still shows it.
TEST_F(ResourcesTest, AMissInTheBuildsFoldersDoesNotHideALaterRoot) {
  const char* name = "late/shipped-miss";
  Resources::SetRoot("");
  bvtest::ScopedEnv assets("BRICKVOLLEY_ASSETS", std::nullopt), generated("BRICKVOLLEY_GENERATED_ASSETS", std::nullopt);
  EXPECT_EQ(Resources::LoadText(name), std::nullopt);
  // The second miss is the one that may be answered from memory; the root added below must still
  // be searched.
  EXPECT_EQ(Resources::LoadText(name), std::nullopt);
  const fs::path extra = dir_ / "extra";
  fs::create_directories(extra / "late");
  std::ofstream(extra / (std::string(name) + ".json"), std::ios::binary) << "found";
  Resources::AddRoot(extra);
  EXPECT_EQ(Resources::LoadText(name), "found");
  Resources::RemoveRoot(extra);
  // With the extra root gone the name is missing again, so the text found there was not kept.
  EXPECT_EQ(Resources::LoadText(name), std::nullopt);
  Put(std::string(name) + ".txt", "in the caller's root");
  Resources::SetRoot(root_);
  EXPECT_EQ(Resources::LoadText(name), "in the caller's root");
}

TEST_F(ResourcesTest, RootComesFromTheCallThenTheEnvironment) {
  fs::path other = dir_ / "other";
  fs::create_directories(other);
  std::ofstream(other / "where.txt") << "env";
  Put("where.txt", "call");
  bvtest::ScopedEnv env("BRICKVOLLEY_ASSETS", other.string());
  EXPECT_EQ(Resources::LoadText("where"), "call");
  Resources::SetRoot("");
  // Root() reports the directory taken from the environment, not the empty path that was set.
  EXPECT_EQ(Resources::Root(), other);
  EXPECT_EQ(Resources::LoadText("where"), "env");
}

}  // namespace

// Extra roots and the generated assets root come after the assets root, in
// that order; the first root holding a name wins.
TEST_F(ResourcesTest, ExtraRootsAndGeneratedAssetsAreSearchedAfterTheAssetsRoot) {
  const fs::path extra = dir_ / "extra";
  const fs::path generated = dir_ / "generated";
  bvtest::ScopedEnv env("BRICKVOLLEY_GENERATED_ASSETS", generated.string());
  // Takes a full path, unlike Put, which writes below root_ only.
  auto put = [](const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  };
  put(root_ / "both.txt", "main");
  put(extra / "both.txt", "extra");
  put(extra / "onlyExtra.txt", "extra");
  put(generated / "onlyExtra.txt", "generated");
  put(generated / "Sounds/click.wav", "RIFF");
  put(generated / "Sounds/click.ogg", "OggS");

  // Before extra is added, only the generated root holds this name; afterwards extra comes earlier
  // and its file wins.
  EXPECT_EQ(Resources::LoadText("onlyExtra"), "generated");
  Resources::AddRoot(extra);
  Resources::AddRoot(extra);  // no second place
  EXPECT_EQ(Resources::Roots(), (std::vector<fs::path>{root_, extra, generated}));
  EXPECT_EQ(Resources::LoadText("both"), "main");
  EXPECT_EQ(Resources::LoadText("onlyExtra"), "extra");
  // Both click files lie in one folder, so the order of the given extensions alone decides, as the
  // swapped call shows.
  EXPECT_EQ(Resources::FindFile("Sounds/click", {".ogg", ".wav"}), generated / "Sounds/click.ogg");
  EXPECT_EQ(Resources::FindFile("Sounds/click", {".wav", ".ogg"}), generated / "Sounds/click.wav");
  EXPECT_EQ(Resources::FindFile("Sounds/none", {".wav"}), std::nullopt);
  // The empty extension asks for the name as it stands, which here is a folder.
  EXPECT_EQ(Resources::FindFile("Sounds", {""}), std::nullopt);  // a directory is no file

  Resources::RemoveRoot(extra);
  EXPECT_EQ(Resources::LoadText("onlyExtra"), "generated");
  EXPECT_EQ(Resources::Roots(), (std::vector<fs::path>{root_, generated}));
}

TEST_F(ResourcesTest, FindFileRefusesUnsafePaths) {
  LogCapture log;
  // With the empty extension this path would lead to the real file beside the root, so nullopt
  // shows the refusal.
  EXPECT_EQ(Resources::FindFile("../secret", {""}), std::nullopt);
  EXPECT_TRUE(log.ContainsSubstring("Resources: refused unsafe resource path"));
}
