/*
 * Checks how a language tag is taken from the environment and how the engine names that language.
 * The tag comes from LANGUAGE, LC_ALL, LC_MESSAGES and LANG by precedence, or from an installed
 * provider, and the engine's name is then worked out from the tag. Environment and provider are
 * both process-wide, so the tests set what they need through scoped variables and remove the
 * provider again.
 */
#include "platform/system_language.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

using engine::SystemLanguage;

namespace {

struct EnvCase {
  // nullopt leaves the variable unset, while an empty string sets it to nothing; the two must give
  // the same result.
  std::optional<std::string> language, lcAll, lcMessages, lang;
  std::string tag;
};

TEST(SystemLanguage, ReadsTheEnvironmentInGettextOrder) {
  using std::nullopt;
  const std::vector<EnvCase> cases = {
      {nullopt, nullopt, nullopt, "zh_CN.UTF-8", "zh_CN"},
      {nullopt, "pt_BR.UTF-8", "es_ES", "de_DE", "pt_BR"},
      {nullopt, "", "es_MX.UTF-8", "de_DE", "es_MX"},       // empty counts as unset
      {"th_TH:en", nullopt, nullopt, "en_US.UTF-8", "th_TH"},  // LANGUAGE wins over the locale
      {":vi_VN", nullopt, nullopt, "en_US", "vi_VN"},
      {"th_TH", "C", nullopt, "en_US", ""},                  // ...except under the C locale
      {"th_TH", nullopt, nullopt, nullopt, ""},
      {nullopt, nullopt, nullopt, "POSIX", ""},
      {nullopt, nullopt, nullopt, "id_ID.UTF-8", "in_ID"},   // Java's name for Indonesian
      {nullopt, nullopt, nullopt, "fil_PH", "fil_PH"},
      {nullopt, nullopt, nullopt, "de_DE.UTF-8@euro", "de_DE"},
      {nullopt, nullopt, nullopt, nullopt, ""},
  };
  // Sets the four variables in each case, the unset ones too, so the locale of the machine running
  // the test cannot leak in.
  for (const EnvCase& c : cases) {
    bvtest::ScopedEnv language("LANGUAGE", c.language);
    bvtest::ScopedEnv lcAll("LC_ALL", c.lcAll);
    bvtest::ScopedEnv lcMessages("LC_MESSAGES", c.lcMessages);
    bvtest::ScopedEnv lang("LANG", c.lang);
    EXPECT_EQ(SystemLanguage::FromEnvironment(), c.tag) << c.lang.value_or("-") << " / " << c.language.value_or("-");
  }
}

TEST(SystemLanguage, AProviderReplacesTheEnvironmentUntilRemoved) {
  bvtest::ScopedEnv lcAll("LC_ALL", std::nullopt);
  bvtest::ScopedEnv lcMessages("LC_MESSAGES", std::nullopt);
  bvtest::ScopedEnv lang("LANG", std::string("ko_KR.UTF-8"));
  EXPECT_EQ(SystemLanguage::GetLanguageTag(), "ko_KR");
  SystemLanguage::SetProvider([] { return std::string("ja_JP"); });
  EXPECT_EQ(SystemLanguage::GetLanguageTag(), "ja_JP");
  EXPECT_EQ(SystemLanguage::EngineLanguage(), "Japanese");
  // Null takes the provider away, and the answer comes from LANG again.
  SystemLanguage::SetProvider(nullptr);
  EXPECT_EQ(SystemLanguage::EngineLanguage(), "Korean");
}

TEST(SystemLanguage, NamesTheLanguageAsTheEngineDoes) {
  EXPECT_EQ(SystemLanguage::EngineLanguageOf("zh_CN"), "Chinese");
  // Letter case and the separator do not matter: "JA-jp" is read like "ja_JP".
  EXPECT_EQ(SystemLanguage::EngineLanguageOf("JA-jp"), "Japanese");
  EXPECT_EQ(SystemLanguage::EngineLanguageOf("ko"), "Korean");
  EXPECT_EQ(SystemLanguage::EngineLanguageOf("in_ID"), "Indonesian");
  EXPECT_EQ(SystemLanguage::EngineLanguageOf("xx_YY"), "Unknown");
  EXPECT_EQ(SystemLanguage::EngineLanguageOf(""), "Unknown");
}

}  // namespace
