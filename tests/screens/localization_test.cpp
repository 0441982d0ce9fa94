/*
 * Checks the text tables from the raw text up: cutting a file into lines and fields, filling
 * numbered placeholders, choosing a language from a device tag, and answering keys from the chosen
 * column. The two managers differ in table name, column order, language set and preference key. A
 * manager loads once, on its first lookup or on LoadLocalization, so a test has to set the
 * override, the language tag or the preview before that. The last tests reach the managers through
 * their templates and GetInstance instead of building them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/templates.h"
#include "screens/language_localization_manager.h"
#include "screens/local_language_localization_manager.h"
#include "screens/localization_table.h"
#include "tests/screens/screens_fixture.h"

using engine::PlayerPrefs;
using engine::Resources;
using GameLanguage = LocalLanguageLocalizationManager::LocalNativeSystemLanguage;
using orvia::LanguageLocalizationManager;
using orvia::NativeSystemLanguage;

namespace {

using Fields = std::vector<std::string>;

// Quotes are dropped when they wrap a field, and doubled ones inside are not folded. In "ab"" the
// last two quotes cannot be a doubled pair, since that would leave the field open, so the first
// closes it and the second becomes a field of its own.
TEST(SplitCsvLine, CutsFieldsByTheTableRule) {
  struct Case {
    std::string line;
    Fields fields;
  };
  const std::vector<Case> cases = {
      {"a,\"b,c\",d", {"a", "b,c", "d"}},
      {"a,,b", {"a", "", "b"}},
      {"a,b,", {"a", "b"}},           // one empty field at the end gives nothing
      {"a,b,,", {"a", "b", ""}},      // the last of two does
      {",a", {"", "a"}},
      {"\"say \"\"hi\"\"\",x", {"say \"\"hi\"\"", "x"}},  // doubled quotes stay doubled
      {"\"\",x", {"\"\"", "x"}},      // empty quotes are no quoted field: taken as written
      {"\"abc", {"\"abc"}},           // unclosed quote: a plain run
      {"\"a,b", {"\"a", "b"}},         // ...which ends at the next comma
      {"\"ab\"\"", {"ab", "\""}},     // closes at its last doubled quote
      {"\"a\"b", {"a", "b"}},         // text after a closing quote starts a field
      {"a\"b,c", {"a\"b", "c"}},
      {"\"\"\"\"", {"\"\""}},
      {"a\rb", {"a", "", "b"}},       // a CR inside a line is an empty field
      {"key,第{0}关,Level{0}", {"key", "第{0}关", "Level{0}"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LocalizationTableBase::SplitCsvLine(c.line), c.fields) << c.line;
}

TEST(TableLines, DropsCarriageReturnsEmptyLinesAndTheByteOrderMark) {
  const std::string text = "\xEF\xBB\xBF" "k1,a\r\n\r\n\nk2,b\r\nk3,c";
  const std::vector<std::string_view> lines = LocalizationTableBase::TableLines(text);
  EXPECT_EQ(lines, (std::vector<std::string_view>{"k1,a", "k2,b", "k3,c"}));
}

TEST(FormatText, FillsNumberedPlaceholders) {
  EXPECT_EQ(FormatText("Level{0}", {" 12 "}), "Level 12 ");
  EXPECT_EQ(FormatText("{1}-{0}-{1}", {"a", "b"}), "b-a-b");
  // The doubled braces come out as single ones around a plain 0, which is not filled in
  // afterwards. {2} has no argument, {x} is not a number and the last brace never closes, so those
  // stay as written.
  EXPECT_EQ(FormatText("{{0}} {2} {x} {", {"a"}), "{0} {2} {x} {");
  EXPECT_EQ(FormatText("{0:F2}", {"a"}), "{0:F2}");
}

struct DetectionCase {
  const char* tag;
  GameLanguage game;
  NativeSystemLanguage library;
};

TEST(LanguageDetection, MapsDeviceTagsToEachManagersLanguages) {
  const std::vector<DetectionCase> cases = {
      {"zh_CN", GameLanguage::EN, NativeSystemLanguage::EN},  // Chinese devices are shown English
      {"zh-cn", GameLanguage::EN, NativeSystemLanguage::EN},
      {"in_ID", GameLanguage::ID, NativeSystemLanguage::ID},
      {"fil_PH", GameLanguage::PH, NativeSystemLanguage::PH},
      {"ms_MY", GameLanguage::MaLai, NativeSystemLanguage::MaLai},
      {"es_MX", GameLanguage::ES, NativeSystemLanguage::ES},
      {"ja_JP", GameLanguage::EN, NativeSystemLanguage::JP},  // no Japanese column in the game's table
      {"ko_KR", GameLanguage::EN, NativeSystemLanguage::KR},
      {"pt_BR", GameLanguage::PT, NativeSystemLanguage::PT},
      {"th_TH", GameLanguage::TH, NativeSystemLanguage::TH},
      {"vi_VN", GameLanguage::VN, NativeSystemLanguage::VN},
      {"en_US", GameLanguage::EN, NativeSystemLanguage::EN},
      {"de_DE", GameLanguage::EN, NativeSystemLanguage::EN},
      {"", GameLanguage::EN, NativeSystemLanguage::EN},
      {"EN_IN", GameLanguage::ID, NativeSystemLanguage::ID},  // substrings, case ignored: "in"
      {"en_JP", GameLanguage::EN, NativeSystemLanguage::JP},  // tag alone, engine says English
      {"vi_ES", GameLanguage::VN, NativeSystemLanguage::VN},  // first rule in order wins
      {"ms_TH", GameLanguage::TH, NativeSystemLanguage::TH},
  };
  // The library's answer depends on the engine language too, so that is derived from the same tag.
  // Rule order matters in both: vi_ES holds vi and es, and trying es first would turn VN into ES.
  for (const DetectionCase& c : cases) {
    EXPECT_EQ(LocalLanguageLocalizationManager::LanguageForTag(c.tag), c.game) << c.tag;
    EXPECT_EQ(LanguageLocalizationManager::LanguageFor(c.tag, engine::SystemLanguage::EngineLanguageOf(c.tag)),
              c.library)
        << c.tag;
  }
}

// An engine language of Japanese or Korean beats the tag, so zh_CN becomes JP here although it
// otherwise gives EN. With English the tag is asked, and pt_BR stays PT.
TEST(LanguageDetection, TheEngineLanguageDecidesJapaneseAndKoreanFirst) {
  EXPECT_EQ(LanguageLocalizationManager::LanguageFor("zh_CN", "Japanese"), NativeSystemLanguage::JP);
  EXPECT_EQ(LanguageLocalizationManager::LanguageFor("pt_BR", "Korean"), NativeSystemLanguage::KR);
  EXPECT_EQ(LanguageLocalizationManager::LanguageFor("pt_BR", "English"), NativeSystemLanguage::PT);
}

// A fresh manager per test over a table served as a resource override.
class LocalizationTest : public ScreensTest {
 protected:
  // Fields are key, CN, EN and PT, so the EN value 1 reads field 2 and the PT value 2 reads field
  // 3. The mixed line endings and the blank line also put the TableLines rules to use. A doubled
  // backslash here is one backslash in the table, followed by a plain n.
  static constexpr const char* kGameTable =
      "第几关,第{0}关,Level{0},Nível{0}\r\n"
      "宝石不足,宝石不足,Not enough diamonds,Diamantes insuficientes\n"
      "\n"
      "lines,两行,first\\nsecond,primeira\\nsegunda\n"
      "mail,邮箱,Your *,Seu *\n"
      "swap,换,XXX and YYY and XXX,XXX e YYY\n"
      "star,星,* XXX *,*\n"
      "quoted,引号,\"one, two\",\"um, dois\"\n";
};

TEST_F(LocalizationTest, LooksTextsUpInTheDetectedColumn) {
  Resources::Override("LocalLocalization", kGameTable);
  LocalLanguageLocalizationManager manager;
  EXPECT_EQ(manager.GetString("宝石不足"), "Not enough diamonds");
  EXPECT_EQ(manager.GetString("quoted"), "one, two");
  EXPECT_EQ(FormatText(manager.GetString("第几关"), {" 12 "}), "Level 12 ");
  EXPECT_EQ(manager.GetCurrentLanguage(), static_cast<int>(GameLanguage::EN));
  EXPECT_EQ(PlayerPrefs::GetInt("localCurrentLCanguage", -1), static_cast<int>(GameLanguage::EN));
  EXPECT_FALSE(PlayerPrefs::HasKey("currentLanguage"));

  SetLanguageTag("pt_BR");
  LocalLanguageLocalizationManager portuguese;
  EXPECT_EQ(portuguese.GetString("宝石不足"), "Diamantes insuficientes");
  // The saved number follows the latest manager to detect a language, so it may differ from what
  // an older manager still shows.
  EXPECT_EQ(PlayerPrefs::GetInt("localCurrentLCanguage", -1), static_cast<int>(GameLanguage::PT));
  // The first manager keeps the language it detected.
  EXPECT_EQ(manager.GetString("宝石不足"), "Not enough diamonds");
}

TEST_F(LocalizationTest, APreviewLanguageWinsOverTheDeviceUntilCleared) {
  Resources::Override("LocalLocalization", kGameTable);
  SetLanguageTag("zh_CN");  // Chinese devices are shown English...
  EXPECT_EQ(LocalLanguageLocalizationManager::LanguageNamed("CN"), GameLanguage::CN);
  EXPECT_EQ(LocalLanguageLocalizationManager::LanguageNamed("MaLai"), GameLanguage::MaLai);
  EXPECT_EQ(LocalLanguageLocalizationManager::LanguageNamed("cn"), std::nullopt);
  EXPECT_EQ(LocalLanguageLocalizationManager::LanguageNamed("JP"), std::nullopt);  // a library-only language
  LocalLanguageLocalizationManager::previewLanguage = GameLanguage::CN;  // ...unless a preview asks
  LocalLanguageLocalizationManager chinese;
  EXPECT_EQ(chinese.GetString("宝石不足"), "宝石不足");
  EXPECT_EQ(FormatText(chinese.GetString("第几关"), {"3"}), "第3关");
  // The preview is static and shared by later managers, so it has to be reset before the next one
  // detects its language; otherwise zh_CN would show CN again instead of EN.
  LocalLanguageLocalizationManager::previewLanguage.reset();
  LocalLanguageLocalizationManager device;
  EXPECT_EQ(device.GetString("宝石不足"), "Not enough diamonds");
}

// A missing key answers with a fixed sentence, not with an empty string or the key itself, and the
// replacement arguments change nothing in it. The empty string is treated as one more unknown key.
TEST_F(LocalizationTest, UnknownKeysAnswerStringNotFoundInEveryForm) {
  Resources::Override("LocalLocalization", kGameTable);
  LocalLanguageLocalizationManager manager;
  EXPECT_EQ(manager.GetString("nope"), "String not found!");
  EXPECT_EQ(manager.GetString("nope", "1"), "String not found!");
  EXPECT_EQ(manager.GetString("nope", "1", "2"), "String not found!");
  EXPECT_EQ(manager.GetString(""), "String not found!");
}

// The order of calls matters. The placeholder form makes no line breaks itself, so it returns a
// real one for "lines" just because the plain lookup ran first and changed the entry. On a fresh
// manager it gives a backslash and an n, as the next test shows.
TEST_F(LocalizationTest, PlainLookupMakesLineBreaksAndShowsAsterisksAsEmail) {
  Resources::Override("LocalLocalization", kGameTable);
  LocalLanguageLocalizationManager manager;
  EXPECT_EQ(manager.GetString("lines"), "first\nsecond");
  EXPECT_EQ(manager.GetString("mail"), "Your email");
  // The line break is stored back; the asterisk is not.
  EXPECT_EQ(manager.GetString("lines", "-"), "first\nsecond");
  EXPECT_EQ(manager.GetString("mail", "-"), "Your *");
}

TEST_F(LocalizationTest, PlaceholderFormsReplaceEveryOccurrenceAndNothingElse) {
  Resources::Override("LocalLocalization", kGameTable);
  LocalLanguageLocalizationManager manager;
  EXPECT_EQ(manager.GetString("swap", "7"), "7 and YYY and 7");
  EXPECT_EQ(manager.GetString("swap", "7", "8"), "7 and 8 and 7");
  EXPECT_EQ(manager.GetString("star", "x"), "* x *");
  EXPECT_EQ(manager.GetString("lines", "x"), "first\\nsecond");  // no line breaks on this form
  // A replacement holding the other placeholder is filled in too, in order.
  EXPECT_EQ(manager.GetString("swap", "YYY", "z"), "z and z and z");
}

// The third line repeats a, so loading ends there: A is kept rather than A2, b is usable and c is
// never read. A false result therefore does not mean an empty table.
TEST_F(LocalizationTest, ADuplicateKeyStopsLoadingAndKeepsTheEntriesBefore) {
  Resources::Override("LocalLocalization",
                      "a,甲,A\n"
                      "b,乙,B\n"
                      "a,甲2,A2\n"
                      "c,丙,C\n");
  engine::LogCapture log;
  LocalLanguageLocalizationManager manager;
  EXPECT_FALSE(manager.LoadLocalization());
  EXPECT_TRUE(log.ContainsSubstring("\"a\""));
  EXPECT_NE(manager.loadError().find("\"a\""), std::string::npos);
  EXPECT_EQ(manager.GetString("a"), "A");
  EXPECT_EQ(manager.GetString("b"), "B");
  EXPECT_EQ(manager.GetString("c"), "String not found!");
}

// The needed column depends on the language: a line too short for EN would still serve CN, whose
// field 1 is present.
TEST_F(LocalizationTest, ALineWithoutTheNeededColumnStopsLoading) {
  // "b,乙," loses its empty last field, so it has no EN column.
  Resources::Override("LocalLocalization", "a,甲,A\nb,乙,\nc,丙,C\n");
  engine::LogCapture log;
  LocalLanguageLocalizationManager manager;
  EXPECT_EQ(manager.GetString("a"), "A");  // the first lookup loads
  EXPECT_FALSE(manager.loadError().empty());
  EXPECT_TRUE(log.ContainsSubstring("\"b\""));
  EXPECT_EQ(manager.GetString("c"), "String not found!");
  // Loading happens once; the next lookup does not try again.
  log.Clear();
  EXPECT_EQ(manager.GetString("b"), "String not found!");
  // A second attempt would fail at the same line and log again, so an empty log shows that none
  // was made.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(LocalizationTest, AMissingTableIsReportedAndEveryKeyIsNotFound) {
  engine::LogCapture log;
  LanguageLocalizationManager manager;
  Resources::SetRoot(BV_TEST_DATA_DIR);  // a root without the table
  EXPECT_FALSE(manager.LoadLocalization());
  Resources::SetRoot({});
  EXPECT_TRUE(log.ContainsSubstring("Localization"));
  EXPECT_EQ(manager.GetString("gongxi"), "String not found!");
  EXPECT_EQ(manager.GetSecondString("gongxi"), "String not found!");
}

// The last row splits into key, empty EN, CN and JP, since its empty end is dropped, so it loads
// for JP but ends loading for PT, which needs field 4. The four quotes in the second row stand for
// a text of two quotes.
class LibraryLocalizationTest : public ScreensTest {
 protected:
  // key, EN, CN, JP, PT
  static constexpr const char* kTable =
      "gongxi,Congratulations!,恭喜,おめでとう,Parabéns!\n"
      "only_en,Only English\\nhere *,仅英文,,\"\"\"\"\n"
      "pt_empty,Watch *,看视频,動画,,x\n"
      "empty_en,,空,空,\n";
};

TEST_F(LibraryLocalizationTest, UsesTheLibraryColumnsAndItsOwnPreference) {
  Resources::Override("Localization", kTable);
  SetLanguageTag("ja_JP");
  LanguageLocalizationManager manager;
  EXPECT_EQ(manager.GetString("gongxi"), "おめでとう");
  EXPECT_EQ(manager.GetCurrentLanguage(), static_cast<int>(NativeSystemLanguage::JP));
  EXPECT_EQ(PlayerPrefs::GetInt("currentLanguage", -1), static_cast<int>(NativeSystemLanguage::JP));
  EXPECT_FALSE(PlayerPrefs::HasKey("localCurrentLCanguage"));
}

TEST_F(LibraryLocalizationTest, SecondStringFallsBackToEnglishForAnEmptyText) {
  Resources::Override("Localization", kTable);
  SetLanguageTag("pt_BR");
  LanguageLocalizationManager manager;
  // The empty PT text counts as found, so GetString returns it as it is. The x behind it in the
  // row keeps the empty field from being the last one, which SplitCsvLine would drop.
  EXPECT_EQ(manager.GetString("pt_empty"), "");
  EXPECT_EQ(manager.GetSecondString("pt_empty"), "Watch email");
  EXPECT_EQ(manager.GetSecondString("gongxi"), "Parabéns!");
  EXPECT_EQ(manager.GetSecondString("nope"), "String not found!");
  // An empty line ending (empty_en has no PT field) stopped loading there.
  EXPECT_EQ(manager.GetString("empty_en"), "String not found!");
}

// EN is not the selected column here, so its backslash-n and asterisk must be converted when the
// fallback is taken. Both rows run on past the PT field, so an empty PT text does not end the
// load.
TEST_F(LibraryLocalizationTest, SecondStringPresentsTheEnglishTextLikeGetString) {
  Resources::Override("Localization",
                      "k,Line one\\nline two *,一,日,\"\"\"\",韩,印尼,泰,菲,越,马,西\n"
                      "j,Hi\\nthere *,嗨,日,,韩,印尼,泰,菲,越,马,西\n");
  SetLanguageTag("ja_JP");
  LanguageLocalizationManager japanese;
  EXPECT_EQ(japanese.GetSecondString("k"), "日");
  SetLanguageTag("pt_PT");
  LanguageLocalizationManager portuguese;
  EXPECT_EQ(portuguese.GetSecondString("j"), "Hi\nthere email");
  EXPECT_EQ(portuguese.GetSecondString("k"), "\"\"");  // not empty: no fallback
}

TEST_F(LocalizationTest, DetectionIsLoggedOnce) {
  // The flag is static and set by detection, so without this reset an earlier test could have used
  // up the one log line.
  LocalLanguageLocalizationManager::isDebugCurrLanuage = false;
  engine::LogCapture log;
  SetLanguageTag("fil_PH");
  EXPECT_EQ(LocalLanguageLocalizationManager::GetNativeSystem(), GameLanguage::PH);
  EXPECT_EQ(LocalLanguageLocalizationManager::GetNativeSystem(), GameLanguage::PH);
  int lines = 0;
  // Searching with rfind from position 0 tests for a prefix. Both calls make the bridge write a
  // line holding fil_PH, and leaving those out is what makes a count of one meaningful.
  for (const auto& line : log.Lines())
    // The bridge logs its own answer ("language===fil_PH") on every call.
    if (line.text.find("fil_PH") != std::string::npos && line.text.rfind("language===", 0) != 0) ++lines;
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(LocalLanguageLocalizationManager::isDebugCurrLanuage);
}

// The shipped tables load cleanly in every language and carry the game's keys.
struct ShippedCase {
  const char* tag;
  // A plain number rather than an enumerator, so reordering the languages fails here. The same
  // number is what the manager saves under its preference key.
  int gameLanguage;
};

TEST_F(LocalizationTest, TheShippedGameTableHasEveryKeyInEveryLanguage) {
  const std::vector<ShippedCase> tags = {{"en_US", 1}, {"pt_BR", 2}, {"es_ES", 3}, {"in_ID", 4},
                                         {"ms_MY", 5}, {"fil_PH", 6}, {"th_TH", 7}, {"vi_VN", 8}};
  const std::vector<std::string> keys = {"第几关", "无尽模式", "百球模式", "宝石不足", "音乐", "音效", "开", "关"};
  for (const ShippedCase& c : tags) {
    SetLanguageTag(c.tag);
    LocalLanguageLocalizationManager manager;
    ASSERT_TRUE(manager.LoadLocalization()) << c.tag << ": " << manager.loadError();
    EXPECT_EQ(manager.GetCurrentLanguage(), c.gameLanguage) << c.tag;
    for (const std::string& key : keys) {
      const std::string text = manager.GetString(key);
      // Two different faults: a key missing from the table gives the fixed sentence, while a blank
      // cell gives an empty string.
      EXPECT_NE(text, "String not found!") << c.tag << " " << key;
      EXPECT_FALSE(text.empty()) << c.tag << " " << key;
    }
    // A translation that lost its {0} would still be found and look complete, but FormatText would
    // have no place to put the level number.
    EXPECT_NE(manager.GetString("第几关").find("{0}"), std::string::npos) << c.tag;
  }
}

TEST_F(LocalizationTest, TheShippedLibraryTableHasEveryKeyInEveryLanguage) {
  const std::vector<const char*> tags = {"en_US", "ja_JP", "pt_BR", "ko_KR", "in_ID", "th_TH",
                                         "fil_PH", "vi_VN", "ms_MY", "es_ES"};
  const std::vector<std::string> keys = {
      "shipinshibai", "cashLimit",   "yue",        "多少钱",      "satisfyWithdraw", "jine",
      "watchvideo",   "shuruzhanghao", "shuruxingming", "riqi",    "receivedreward",  "gongxi",
      "goldLimit",    "everydayPush", "dingdanhao", "cashnum",    "cashNumPush",     "WINNERS"};
  // These are the keys whose texts take a value through {0}. A new key of that kind belongs in
  // both lists, since the first loop does not look for the placeholder.
  const std::vector<std::string> formats = {"cashLimit", "yue",        "多少钱",  "satisfyWithdraw", "jine",
                                            "riqi",      "dingdanhao", "cashnum", "cashNumPush"};
  for (const char* tag : tags) {
    SetLanguageTag(tag);
    LanguageLocalizationManager manager;
    ASSERT_TRUE(manager.LoadLocalization()) << tag << ": " << manager.loadError();
    for (const std::string& key : keys) {
      const std::string text = manager.GetString(key);
      EXPECT_NE(text, "String not found!") << tag << " " << key;
      EXPECT_FALSE(text.empty()) << tag << " " << key;
    }
    for (const std::string& key : formats)
      EXPECT_NE(manager.GetString(key).find("{0}"), std::string::npos) << tag << " " << key;
  }
}

}  // namespace

namespace {

class ManagerInstanceTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    engine::Engine::Instance().Reset();
  }
  void TearDown() override {
    // Registers both again whatever the test did, since one test removes a template and a failed
    // assertion could end it before its own repair.
    LocalLanguageLocalizationManager::RegisterTemplate();
    LanguageLocalizationManager::RegisterTemplate();
    engine::Engine::Instance().Reset();
    ScreensTest::TearDown();
  }
};

TEST_F(ManagerInstanceTest, EachManagerIsOneObjectUnderGameManagers) {
  LocalLanguageLocalizationManager* game = LocalLanguageLocalizationManager::GetInstance();
  LanguageLocalizationManager* library = LanguageLocalizationManager::GetInstance();
  ASSERT_NE(game, nullptr);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(game->gameObject()->name(), "LocalLanguageLocalizationManager");
  EXPECT_EQ(library->gameObject()->name(), "LanguageLocalizationManager");
  ASSERT_NE(game->gameObject()->parent(), nullptr);
  EXPECT_EQ(game->gameObject()->parent()->name(), "GameManagers");
  EXPECT_EQ(library->gameObject()->parent(), game->gameObject()->parent());
  EXPECT_EQ(LocalLanguageLocalizationManager::GetInstance(), game);
  EXPECT_EQ(LocalLanguageLocalizationManager::Localize("宝石不足"), "Not enough diamonds");
  EXPECT_EQ(LanguageLocalizationManager::Localize("gongxi"), "Congratulations!");
}

TEST_F(ManagerInstanceTest, WithoutItsTemplateAManagerLookupFindsNothing) {
  engine::Templates::Unregister("LocalLanguageLocalizationManager");
  engine::LogCapture log;
  EXPECT_EQ(LocalLanguageLocalizationManager::GetInstance(), nullptr);
  EXPECT_TRUE(log.Contains("Prefab for game manager LocalLanguageLocalizationManager is not found"));
  EXPECT_EQ(LocalLanguageLocalizationManager::Localize("宝石不足"), "String not found!");
  LocalLanguageLocalizationManager::RegisterTemplate();
  // The earlier failure is not remembered: once the template is back, the next call builds the
  // manager.
  EXPECT_NE(LocalLanguageLocalizationManager::GetInstance(), nullptr);
}

}  // namespace
