// The SDK's translation facility and its label component.
#include "screens/lang.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "config/app_platform.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/templates.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
#include "screens_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using OrviaGames::i18n::Lang;
using OrviaGames::i18n::LangText;

// Translation, fonts, the platform's language and the resource root are all global state, so they
// are reset around each test and a language chosen in one can't leak into the next.
class LangTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    engine::Engine::Instance().Reset();
    engine::Templates::ClearCache();
    engine::Fonts::Reset();
    Lang::Reset();
    LangText::defaultFont.reset();
    // Templates name the component as LangText, so the type has to be registered before a label
    // using it is instantiated.
    LangText::Register();
  }
  void TearDown() override {
    engine::Engine::Instance().Reset();
    AppPlatform::ResetProviders();
    engine::Resources::SetRoot({});
    engine::Fonts::Reset();
    Lang::Reset();
    LangText::defaultFont.reset();
    ScreensTest::TearDown();
  }
  // The name is captured by copy, so the provider stays valid after the caller's string is gone.
  static void SystemLanguage(const std::string& name) {
    AppPlatform::SetSystemLanguageProvider([name] { return name; });
  }
  static void Write(const std::filesystem::path& file, const std::string& text) {
    // ofstream creates no directories, so the parent comes first. The temporary stream closes at
    // the end of its statement, leaving the text on disk before anything reads it.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
};

// Both Chinese variants lead to cn, and a language without texts of its own, such as Japanese,
// ends up with en.
TEST_F(LangTest, TheBuildsLanguageCodeChoosesTextsFontAndNames) {
  struct Case {
    std::string system, code, congratulations, fontLanguage, firstName;
  };
  const std::vector<Case> cases = {
      {"English", "en", "Congratulations! You got", "", "Emma W."},
      {"Japanese", "en", "Congratulations! You got", "", "Emma W."},
      {"ChineseSimplified", "cn", "恭喜获得", "zh-Hans", "李明"},
      {"ChineseTraditional", "cn", "恭喜获得", "zh-Hans", "李明"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    // The language in use is kept by the Lang instance, so each row drops it before naming another
    // system language.
    Lang::Reset();
    SystemLanguage(c.system);
    Lang& lang = Lang::Instance();
    EXPECT_EQ(lang.language(), c.code);
    EXPECT_EQ(lang.translate("恭喜获得"), c.congratulations);
    EXPECT_EQ(lang.translate("no such key"), "no such key");
    ASSERT_TRUE(lang.Font.has_value());
    EXPECT_EQ(lang.Font->language, c.fontLanguage);
    ASSERT_FALSE(lang.langNames().names.empty());
    EXPECT_EQ(lang.langNames().names.front(), c.firstName);
  }
}

// The cn texts load but have no name list beside them, so the names come from en. In the en file
// the value 7 is not a string, so the lookup returns the key itself and the log names the file.
TEST_F(LangTest, MissingNamesFallBackToEnglishAndABadFileLeavesKeys) {
  bvtest::TempDir root;
  Write(root / "Lang/cn.json", R"({"fontPath": "cn", "items": [{"key": "k", "value": "值"}]})");
  Write(root / "Lang/name/en.json", R"({"names": ["Ann"]})");
  Write(root / "Lang/en.json", R"({"fontPath": "new", "items": [{"key": "k", "value": 7}]})");
  engine::Resources::SetRoot(root.path());

  SystemLanguage("Chinese");
  EXPECT_EQ(Lang::Instance().translate("k"), "值");
  EXPECT_EQ(Lang::Instance().langNames().names, std::vector<std::string>{"Ann"});
  EXPECT_FALSE(Lang::Instance().Font.has_value());  // no font asset "cn" under this root

  Lang::Reset();
  SystemLanguage("English");
  engine::LogCapture log;
  EXPECT_EQ(Lang::Instance().translate("k"), "k");
  EXPECT_TRUE(log.ContainsSubstring("Lang: Lang/en:"));
}

// When a language is listed twice the first entry counts, so English gets size 30 and not 99.
// Settings an entry leaves out keep the label's own value: Chinese changes the size from 40 to 50
// but stays 60 high.
TEST_F(LangTest, LangTextTranslatesAndAppliesItsLanguagesSettings) {
  const std::string label = R"({"name": "Label", "rect": {"size": [400, 60]}, "components": [
      {"type": "Text", "text": "红包余额", "fontSize": 40},
      {"type": "LangText", "langConfigs": [{"langName": "cn", "fontSize": 50},
                                           {"langName": "en", "bestFit": true, "fontSize": 30, "height": 80},
                                           {"langName": "en", "fontSize": 99}]}]})";
  engine::Resources::Override("Prefabs/TestLangLabel", label);
  struct Case {
    std::string system, text, font;
    float fontSize, height;
    bool bestFit;
  };
  const std::vector<Case> cases = {
      {"English", "Cash balance", "new", 30, 80, true},
      {"Chinese", "红包余额", "", 50, 60, false},  // no shared font for "cn"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    Lang::Reset();
    LangText::defaultFont.reset();
    SystemLanguage(c.system);
    // The language is chosen before this call because the label is expected to be translated and
    // styled as soon as it exists, with no frame run in between.
    engine::GameObject* go = engine::Templates::Instantiate("Prefabs/TestLangLabel");
    ASSERT_NE(go, nullptr);
    auto* text = go->GetComponent<engine::Text>();
    EXPECT_EQ(text->text(), c.text);
    EXPECT_EQ(text->font, c.font);
    EXPECT_EQ(text->fontSize, c.fontSize);
    EXPECT_EQ(text->bestFit, c.bestFit);
    EXPECT_EQ(go->GetComponent<engine::RectTransform>()->sizeDelta().y, c.height);
  }
}

}  // namespace
