/*
 * Exercises the labels that replace a widget's text with its translation. ApplyLocalizedText
 * touches the widget through the TextBinding callbacks, so the rule is tested on a plain struct
 * and a small map. It settles the key, looks it up, fills XXX and then upper-cases; a random
 * colour is optional. The component tests run the same rule through SetActive, with a bound label,
 * with the Text on the same object, and from a template.
 */
#include "screens/localized_text.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/engine.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/templates.h"
#include "platform/ui/graphics.h"
#include "tests/screens/screens_fixture.h"

namespace {

// A text widget stand-in: what the label components read and write.
struct FakeLabel {
  explicit FakeLabel(std::string initial = "") : text(std::move(initial)) {}

  std::string text;
  std::optional<engine::Color> color;
  int writes = 0;

  TextBinding Binding() {
    return TextBinding{[this] { return text; },
                       [this](const std::string& t) {
                         text = t;
                         ++writes;
                       },
                       [this](const engine::Color& c) { color = c; }};
  }
};

std::string Lookup(const std::string& key) {
  static const std::map<std::string, std::string> table = {
      {"title", "Level XXX of XXX"}, {"key", "ação rápida"}, {"Play", "Jogar"}};
  const auto it = table.find(key);
  return it == table.end() ? "String not found!" : it->second;
}

// The key must be saved on the first run. By the second the widget shows Jogar, which the table
// lacks, so reading the key from it again would give the not-found text.
TEST(LocalizedTextRule, AnEmptyTextIdTakesTheWidgetTextAsTheKeyOnce) {
  FakeLabel label("Play");
  LocalizedTextSettings settings;
  ApplyLocalizedText(settings, label.Binding(), Lookup);
  EXPECT_EQ(label.text, "Jogar");
  EXPECT_EQ(settings.textID, "Play");
  // Shown again: still the same key, not its translation.
  ApplyLocalizedText(settings, label.Binding(), Lookup);
  EXPECT_EQ(label.text, "Jogar");
  EXPECT_FALSE(label.color.has_value());
}

TEST(LocalizedTextRule, FillsXxxAndCapitalizesAfterTheLookup) {
  struct Case {
    const char* textID;
    const char* XXX;
    // Upper-casing comes last so that the filled value is covered too: with b the result is LEVEL
    // B OF B, where the other order would give LEVEL b OF b.
    bool capitalized;
    const char* shown;
  };
  const Case cases[] = {
      {"title", "7", false, "Level 7 of 7"},
      {"title", "", false, "Level XXX of XXX"},
      {"title", "b", true, "LEVEL B OF B"},
      {"key", "", true, "AÇÃO RÁPIDA"},
      {"missing", "", false, "String not found!"},
  };
  for (const Case& c : cases) {
    FakeLabel label("old");
    LocalizedTextSettings settings;
    settings.textID = c.textID;
    settings.XXX = c.XXX;
    settings.capitalized = c.capitalized;
    ApplyLocalizedText(settings, label.Binding(), Lookup);
    EXPECT_EQ(label.text, c.shown) << c.textID;
  }
}

TEST(LocalizedTextRule, RandomColorSamplesTheGradient) {
  engine::Random::InitState(7);
  const engine::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  LocalizedTextSettings settings;
  settings.textID = "Play";
  settings.randomColor = true;
  settings.colorRange.colorKeys = {{1.0f, blue}, {0.0f, red}};
  for (int i = 0; i < 20; ++i) {
    FakeLabel label;
    ApplyLocalizedText(settings, label.Binding(), Lookup);
    ASSERT_TRUE(label.color.has_value());
    // On the red-to-blue ramp: no green, red and blue sharing the whole.
    EXPECT_FLOAT_EQ(label.color->g, 0.0f);
    // A sample at t is red 1 - t and blue t, for example 0.75 and 0.25 at t = 0.25.
    EXPECT_NEAR(label.color->r + label.color->b, 1.0f, 1e-5f);
    EXPECT_GE(label.color->r, 0.0f);
    EXPECT_GE(label.color->b, 0.0f);
  }
}

TEST(ColorGradient, InterpolatesBetweenSortedKeysAndHoldsTheEnds) {
  ColorGradient gradient;
  EXPECT_EQ(gradient.Evaluate(0.5f), (engine::Color{1, 1, 1, 1}));
  // The keys are given out of order and must be sorted by time. Then 0 lies before the first key
  // and holds red, 1 holds blue, and 0.5 is (0.5 - 0.25) / 0.5, halfway between them.
  gradient.colorKeys = {{0.75f, {0, 0, 1, 1}}, {0.25f, {1, 0, 0, 1}}};
  EXPECT_EQ(gradient.Evaluate(0.0f), (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(gradient.Evaluate(1.0f), (engine::Color{0, 0, 1, 1}));
  const engine::Color mid = gradient.Evaluate(0.5f);
  EXPECT_FLOAT_EQ(mid.r, 0.5f);
  EXPECT_FLOAT_EQ(mid.b, 0.5f);
}

TEST(Utf8ToUpper, UpperCasesLettersAndKeepsEverythingElse) {
  EXPECT_EQ(Utf8ToUpper("level 12 ok"), "LEVEL 12 OK");
  EXPECT_EQ(Utf8ToUpper("ação, niño, việt, привет"), "AÇÃO, NIÑO, VIỆT, ПРИВЕТ");
  EXPECT_EQ(Utf8ToUpper("第几关 เพชร"), "第几关 เพชร");
  // C3 opens a two-byte sequence but the parenthesis cannot continue it, and FF never occurs in
  // UTF-8. Such bytes pass through unchanged, and the letters around them are still upper-cased.
  EXPECT_EQ(Utf8ToUpper(std::string("a\xC3(b\xFF")), std::string("A\xC3(B\xFF"));
}

class LabelComponentTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    engine::Engine::Instance().Reset();
  }
  void TearDown() override {
    engine::Engine::Instance().Reset();
    ScreensTest::TearDown();
  }
};

TEST_F(LabelComponentTest, EachComponentTranslatesThroughItsOwnManagerWhenShown) {
  engine::GameObject* object = engine::GameObject::Create("Label");
  FakeLabel gameLabel("宝石不足");
  FakeLabel libraryLabel("gongxi");
  auto* game = object->AddComponent<LocalLocalizedText>();
  auto* library = object->AddComponent<orvia::LocalizedText>();
  game->Bind(gameLabel.Binding());
  library->Bind(libraryLabel.Binding());
  library->capitalized = true;

  // Being shown is what starts the translation, so the object is switched off and on after both
  // bindings are set.
  object->SetActive(false);
  object->SetActive(true);
  EXPECT_EQ(gameLabel.text, "Not enough diamonds");
  EXPECT_EQ(libraryLabel.text, "CONGRATULATIONS!");
  const int writes = gameLabel.writes;
  object->SetActive(false);
  object->SetActive(true);
  EXPECT_EQ(gameLabel.writes, writes + 1);
  EXPECT_EQ(gameLabel.text, "Not enough diamonds");
}

TEST_F(LabelComponentTest, WithoutABindingTheLabelTranslatesTheTextOnItsObject) {
  engine::GameObject* object = engine::GameObject::Create("Label");
  // Off while it is put together, so the text, the label and its colour settings are all in place
  // when it is shown.
  object->SetActive(false);
  auto* text = object->AddComponent<engine::Text>();
  text->text("音乐");
  auto* label = object->AddComponent<LocalLocalizedText>();
  label->randomColor = true;
  label->colorRange.colorKeys = {{0.0f, {0, 1, 0, 1}}};
  object->SetActive(true);
  EXPECT_EQ(text->text(), "Music");
  EXPECT_EQ(label->textID, "音乐");
  EXPECT_EQ(text->color, (engine::Color{0, 1, 0, 1}));
}

TEST_F(LabelComponentTest, TemplateFilesCarryTheLabelsWithTheirProperties) {
  engine::Templates::ClearCache();
  // Title's textID wins over its widget text, while Prize has none and takes cashnum as its key.
  // Its XXX of 9 changes nothing, as the text holds {0} instead. Equal range ends make the random
  // colour a fixed red.
  engine::Resources::Override("UI/LabelProbe", R"({
    "name": "LabelProbe", "rect": {},
    "children": [
      {"name": "Title", "rect": {}, "components": [
        {"type": "Text", "text": "ignored"},
        {"type": "LocalLocalizedText", "textID": "宝石不足", "capitalized": true}]},
      {"name": "Prize", "rect": {}, "components": [
        {"type": "Text", "text": "cashnum"},
        {"type": "LocalizedText", "XXX": "9", "randomColor": true,
         "colorRangeFrom": "#FF0000", "colorRangeTo": "#FF0000"}]}
    ]})");
  engine::GameObject* root = engine::Templates::Instantiate("UI/LabelProbe");
  ASSERT_NE(root, nullptr);
  auto* title = root->Find("Title")->GetComponent<engine::Text>();
  auto* prize = root->Find("Prize")->GetComponent<engine::Text>();
  EXPECT_EQ(title->text(), "NOT ENOUGH DIAMONDS");
  EXPECT_EQ(prize->text(), "Reach ${0} to cash out");
  EXPECT_EQ(prize->color, (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(root->Find("Prize")->GetComponent<orvia::LocalizedText>()->textID, "cashnum");
  engine::Templates::ClearCache();
}

TEST_F(LabelComponentTest, ABindingOutlivesItsTextSafely) {
  engine::GameObject* object = engine::GameObject::Create("Label");
  const TextBinding binding = TextBindingOf(object->AddComponent<engine::Text>());
  binding.setText("x");
  EXPECT_EQ(binding.getText(), "x");
  // From here the binding has no text to reach: setText does nothing and getText gives an empty
  // string.
  engine::DestroyImmediate(object);
  binding.setText("y");
  EXPECT_EQ(binding.getText(), "");
  // A null text gives a binding with an empty setText, so a caller has to test it before the call.
  EXPECT_FALSE(TextBindingOf(nullptr).setText);
}

}  // namespace
