// Scroll inertia and elasticity, slider, toggle, input field.
#include <cmath>

#include "ui_fixture.h"

using namespace engine;
using uitest::UITest;

namespace {

// Drives a scroll view, slider, toggles and an input field with simulated pointer, wheel, key and
// text events, then checks the state they end in. Events go in through EventSystem::Current(),
// while engine steps supply the time that inertia, spring-back and layout need. The two fixtures
// build their widget in SetUp, after UITest::SetUp has run, because they attach it to the
// inherited root. Expected numbers assume one unit per pixel, the screen centre at (540, 960) and
// y pointing up, so an upward drag raises the content and shows what lies below.
class ScrollTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    GameObject* view = CreateUIObject("view", root);
    view->GetComponent<RectTransform>()->sizeDelta({600, 600});
    // The image gives the pointer and the wheel something to hit inside the view.
    view->AddComponent<Image>();
    scroll = view->AddComponent<ScrollRect>();
    GameObject* content = CreateUIObject("content", view);
    crt = content->GetComponent<RectTransform>();
    // Anchored and pivoted at the top edge, the content has anchoredPosition.y 0 at the top and
    // 3000 - 600 = 2400 at the bottom. It is as wide as the view, which leaves no horizontal
    // range.
    crt->SetAnchors({0, 1}, {1, 1});
    crt->pivot({0.5f, 1});
    crt->sizeDelta({0, 3000});
    scroll->content = crt;
  }
  // Moves the pointer `dy` pixels per frame for `frames` frames, then releases.
  void Fling(float dy, int frames) {
    auto& es = EventSystem::Current();
    // The view spans y 660 to 1260, so the drags used here (at most 200 up or 180 down) stay
    // inside it.
    Vec2 p{540, 900};
    es.PointerDown(p);
    Engine::Instance().Step(1.0 / 60);
    for (int i = 0; i < frames; ++i) {
      p.y += dy;
      es.PointerMove(p);
      // One step per move turns the drag into a speed: dy pixels each 1/60 s.
      Engine::Instance().Step(1.0 / 60);
    }
    // No step follows the release, so callers read the position and velocity as they were when the
    // pointer went up.
    es.PointerUp(p);
  }
  ScrollRect* scroll = nullptr;
  RectTransform* crt = nullptr;
};

}  // namespace

TEST_F(ScrollTest, FlingKeepsMovingAndDecelerates) {
  Fling(20, 10);
  float released = crt->anchoredPosition().y;
  float v0 = scroll->velocity.y;
  EXPECT_GT(v0, 500);  // about 20 px per frame at 60 fps
  Engine::Instance().Run(60);
  float after = crt->anchoredPosition().y;
  EXPECT_GT(after, released + 100);
  // One second at deceleration 0.135 keeps 13.5 % of the speed.
  EXPECT_NEAR(scroll->velocity.y, v0 * 0.135f, v0 * 0.01f);
  // Decay alone would still leave a tiny speed after ten more seconds, so the exact zero below
  // relies on the view stopping a slow scroll outright. A 1200 units/s fling coasts about 600
  // units, well short of the end at 2400.
  Engine::Instance().Run(600);
  EXPECT_EQ(scroll->velocity.y, 0);
  EXPECT_LE(crt->anchoredPosition().y, 2400 + 0.5f);  // never past the end
}

TEST_F(ScrollTest, ElasticOverscrollSpringsBackAndClampedNeverOverscrolls) {
  // The pointer travels 6 x 30 = 180 pixels, which is the bound the rubber band must stay under.
  Fling(-30, 6);  // pull down past the top
  EXPECT_LT(crt->anchoredPosition().y, -20);
  EXPECT_GT(crt->anchoredPosition().y, -180);  // rubber band gives less than the pointer moved
  // The content has to settle before the clamped half, which starts from wherever this leaves it.
  Engine::Instance().Run(90);
  EXPECT_NEAR(crt->anchoredPosition().y, 0, 0.5f);

  scroll->movementType = ScrollRect::MovementType::Clamped;
  Fling(-30, 6);
  EXPECT_NEAR(crt->anchoredPosition().y, 0, 1e-3f);
  Engine::Instance().Run(30);
  EXPECT_NEAR(crt->anchoredPosition().y, 0, 1e-3f);
}

TEST_F(ScrollTest, NormalizedPositionMapsTheScrollRange) {
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);  // at the top
  // Normalized 1 is the top and 0 the bottom, so y = (1 - n) x 2400 and 0.5 gives 1200.
  scroll->verticalNormalizedPosition(0);
  EXPECT_NEAR(crt->anchoredPosition().y, 2400, 1e-2f);
  scroll->verticalNormalizedPosition(0.5f);
  EXPECT_NEAR(crt->anchoredPosition().y, 1200, 1e-2f);
  Vec2 seen;
  scroll->onValueChanged.AddListener([&](Vec2 v) { seen = v; });
  // One wheel notch moves the content 30 units, from 1200 to 1230, and the listener gets the
  // normalized value 0.4875.
  EventSystem::Current().Scroll({540, 960}, {0, -1});  // wheel down shows what is below
  EXPECT_NEAR(crt->anchoredPosition().y, 1230, 1e-2f);
  EXPECT_NEAR(seen.y, 1 - 1230.0f / 2400, 1e-4f);
}

TEST_F(UITest, SliderFollowsThePointerAndDrivesFillAndHandle) {
  GameObject* go = CreateUIObject("slider", root);
  go->GetComponent<RectTransform>()->sizeDelta({400, 40});
  go->AddComponent<Image>();
  auto* slider = go->AddComponent<Slider>();
  GameObject* fill = CreateUIObject("fill", go);
  fill->AddComponent<Image>();
  GameObject* handle = CreateUIObject("handle", go);
  handle->GetComponent<RectTransform>()->sizeDelta({40, 0});
  handle->AddComponent<Image>();
  slider->fillRect = fill->GetComponent<RectTransform>();
  slider->handleRect = handle->GetComponent<RectTransform>();
  slider->SetRange(0, 10);
  std::vector<float> seen;
  slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });

  auto& es = EventSystem::Current();
  // The slider covers x 340 to 740, so 440 is 100 / 400 of the way along, or 2.5 in the range 0 to
  // 10.
  es.PointerDown({540 - 100, 960});  // a quarter along
  EXPECT_NEAR(slider->value(), 2.5f, 1e-3f);
  es.PointerMove({540 + 100, 960});
  es.PointerMove({540 + 900, 960});  // beyond the end clamps
  es.PointerUp({540 + 900, 960});
  EXPECT_EQ(slider->value(), 10);
  EXPECT_EQ(slider->fillRect->anchorMax().x, 1);
  // Setting the flag is followed by a new value because rounding is checked on assignment: 3.4
  // becomes 3, and the fill and handle anchors follow the rounded value at 0.3.
  slider->wholeNumbers = true;
  slider->value(3.4f);
  EXPECT_EQ(slider->value(), 3);
  EXPECT_NEAR(slider->fillRect->anchorMax().x, 0.3f, 1e-6f);
  EXPECT_NEAR(slider->handleRect->anchorMin().x, 0.3f, 1e-6f);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.back(), 3);
  // 5 differs from the current 3, so a notification would show up as a new last entry.
  slider->SetValueWithoutNotify(5);
  EXPECT_EQ(seen.back(), 3);
}

TEST_F(UITest, TogglesFlipAndGroupsKeepOneOn) {
  GameObject* groupGo = CreateUIObject("tabs", root);
  auto* group = groupGo->AddComponent<ToggleGroup>();
  Toggle* t[3];
  Image* marks[3];
  for (int i = 0; i < 3; ++i) {
    // Tabs 200 wide at a spacing of 300 do not overlap, so a click at a tab's centre can only mean
    // that tab.
    auto* bg = Widget("tab" + std::to_string(i), groupGo, {-300.0f + 300 * i, 0}, {200, 100});
    t[i] = bg->gameObject()->AddComponent<Toggle>();
    marks[i] = Widget("check", bg->gameObject(), {0, 0}, {50, 50});
    // The mark lies over the tab's centre, where the test clicks; without this it could take the
    // hit instead of the background.
    marks[i]->raycastTarget = false;
    t[i]->graphic = marks[i];
    t[i]->group(group);
  }
  t[0]->isOn(true);
  Engine::Instance().Step(1.0 / 60);
  EXPECT_TRUE(marks[0]->enabled());
  EXPECT_FALSE(marks[1]->enabled());
  Click(Center(t[1]));
  EXPECT_FALSE(t[0]->isOn());
  EXPECT_TRUE(t[1]->isOn());
  EXPECT_TRUE(marks[1]->enabled());
  Click(Center(t[1]));  // the last one on stays on
  EXPECT_TRUE(t[1]->isOn());
  // The same click that was refused above now switches the last toggle off.
  group->allowSwitchOff = true;
  Click(Center(t[1]));
  EXPECT_FALSE(group->AnyTogglesOn());
}

namespace {

class InputFieldTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    GameObject* go = CreateUIObject("input", root);
    go->GetComponent<RectTransform>()->sizeDelta({600, 80});
    go->AddComponent<Image>();
    field = go->AddComponent<InputField>();
    auto* text = Widget<Text>("Text", go, {0, 0}, {580, 70});
    text->fontSize = 40;
    // Long text stays on one line instead of wrapping at 580 units.
    text->horizontalOverflow = Text::Wrap::Overflow;
    field->textComponent = text;
    // The listeners are added after this first step, so the recorded lists start with what the
    // test itself does.
    Engine::Instance().Step(1.0 / 60);
    field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.AddListener([this](const std::string& s) { ended.push_back(s); });
    field->onSubmit.AddListener([this](const std::string& s) { submitted.push_back(s); });
  }
  // Text goes to whichever field has focus, not straight to this one. Neither helper steps the
  // engine, so tests that read layout must step themselves.
  void Type(const std::string& s) { EventSystem::Current().TextInput(s); }
  void Press(Key k, bool ctrl = false) { EventSystem::Current().KeyDown(k, {ctrl, false}); }
  InputField* field = nullptr;
  std::vector<std::string> changes, ended, submitted;
};

}  // namespace

TEST_F(InputFieldTest, TypingNeedsFocusAndRespectsTheLimitInCodePoints) {
  Type("ignored");
  EXPECT_EQ(field->text(), "");
  Click(Center(field));
  EXPECT_TRUE(field->isFocused());
  EXPECT_TRUE(EventSystem::Current().wantsTextInput());
  field->characterLimit(5);
  Type("你好");
  // Two characters are in and four arrive, so three fit and the last is dropped. Each takes three
  // bytes in UTF-8; a limit counted in bytes would cut far earlier.
  Type("世界啊呀");
  EXPECT_EQ(field->text(), "你好世界啊");
  EXPECT_EQ(field->caretPosition(), 5);
  Press(Key::Backspace);
  EXPECT_EQ(field->text(), "你好世界");
  EXPECT_EQ(changes.back(), "你好世界");
  // Lowering the limit trims what is there.
  field->characterLimit(2);
  EXPECT_EQ(field->text(), "你好");
}

TEST_F(InputFieldTest, CaretEditingPasteAndContentTypes) {
  field->ActivateInputField();
  Type("held");
  // The edits run "held", "wheld", then Delete with the caret before the "d" gives "whel". That
  // leaves the caret at the end, where the paste lands.
  Press(Key::Home);
  Type("w");
  Press(Key::End);
  Press(Key::Left);
  Press(Key::Delete);
  EXPECT_EQ(field->text(), "whel");
  Application::SetClipboard("one\ntwo\r\n");
  Press(Key::V, true);
  EXPECT_EQ(field->text(), "whelonetwo");  // a single line drops line breaks

  field->text("");
  field->contentType = InputField::ContentType::IntegerNumber;
  // Characters are filtered one by one: the letter and the second minus are dropped and the rest
  // is kept.
  Type("-1a2-3");
  EXPECT_EQ(field->text(), "-123");
  Press(Key::Home);
  Type("5");  // nothing goes before the sign
  EXPECT_EQ(field->text(), "-123");
  // Changing the type keeps "-123", and the decimal filter then accepts the first point but not
  // the second.
  field->contentType = InputField::ContentType::DecimalNumber;
  Press(Key::End);
  Type(".5.5");
  EXPECT_EQ(field->text(), "-123.55");
  Type("\x01\xff");  // control and broken bytes are refused
  EXPECT_EQ(field->text(), "-123.55");
}

TEST_F(InputFieldTest, SubmitEscapeAndClickingAwayEndTheEdit) {
  field->ActivateInputField();
  Type("abc");
  // Return reports both a submit and an end of edit, while the two endings below add only to the
  // ended list.
  Press(Key::Return);
  EXPECT_EQ(submitted, (std::vector<std::string>{"abc"}));
  EXPECT_EQ(ended, (std::vector<std::string>{"abc"}));
  EXPECT_FALSE(field->isFocused());

  field->ActivateInputField();
  Type("def");
  Press(Key::Escape);  // back to the text at focus time
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(ended.back(), "abc");

  field->ActivateInputField();
  Type("!");
  Click({10, 10});  // empty screen
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ended.back(), "abc!");
  // Exactly three entries: each edit reports its end once, however it ended.
  EXPECT_EQ(ended.size(), 3u);
}

// Escape in a focused field cancels the edit; only a key no field takes
// reaches the unhandled-key handler (the game's back key).
TEST_F(InputFieldTest, KeysNoFieldTakesGoToTheUnhandledKeyHandler) {
  std::vector<Key> unhandled;
  EventSystem::Current().SetUnhandledKeyHandler([&](Key k, KeyMods) { unhandled.push_back(k); });
  field->ActivateInputField();
  Type("x");
  Press(Key::Escape);
  EXPECT_TRUE(unhandled.empty());
  EXPECT_EQ(field->text(), "");
  Press(Key::Escape);  // the edit is over: this one is the back key
  Press(Key::Tab);
  // The handler captures a local vector by reference, so it must be removed before the test
  // returns. The Escape after it also shows that a key with no handler is simply dropped.
  EventSystem::Current().SetUnhandledKeyHandler({});
  Press(Key::Escape);
  EXPECT_EQ(unhandled, (std::vector<Key>{Key::Escape, Key::Tab}));
}

TEST_F(InputFieldTest, CompositionShowsWithoutCountingUntilCommitted) {
  field->ActivateInputField();
  field->characterLimit(3);
  Type("a");
  EventSystem::Current().TextEditing("にほん", 3);
  // The composing text and its underline are read after a step so that the label is laid out
  // again.
  Engine::Instance().Step(1.0 / 60);
  EXPECT_EQ(field->text(), "a");
  // Four characters are shown although the limit is 3, since the composition is not yet part of
  // the field's text.
  EXPECT_EQ(field->textComponent->text(), "aにほん");
  GameObject* mark = field->textComponent->gameObject()->Find("Composition");
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->activeSelf());  // the composing part is underlined
  // Three wide characters of one em each at size 40 make 120.
  EXPECT_NEAR(mark->GetComponent<RectTransform>()->sizeDelta().x, 3 * 40, 1e-3f);
  Press(Key::Backspace);  // the IME owns keys while composing
  EXPECT_EQ(field->text(), "a");
  // One character is already in, so only two of the three committed ones fit.
  Type("日本語");  // the commit goes through the limit
  EXPECT_EQ(field->text(), "a日本");
  EXPECT_EQ(field->composition(), "");
  EXPECT_EQ(field->textComponent->text(), "a日本");
  // The underline object is kept and switched off, so the pointer found earlier is still valid
  // here.
  EXPECT_FALSE(mark->activeSelf());
}

TEST_F(InputFieldTest, CaretSitsAfterTheLastCharacterAndClickPlacesIt) {
  field->ActivateInputField();
  Type("abcd");
  // The caret position comes from the laid-out text, so a step must follow the typing.
  Engine::Instance().Step(0.1);
  Rect caret = field->CaretScreenRect();
  // Fallback metrics: 0.55 em per letter at 40 units, text starting at the left edge (540 - 290).
  EXPECT_NEAR(caret.center().x, 250 + 4 * 22, 2);
  float textLeft = 250;
  // Letters are 22 wide, so 23 falls just past the boundary between "a" and "b", and the caret
  // lands at index 1.
  EventSystem::Current().PointerDown({textLeft + 23, 960});
  EventSystem::Current().PointerUp({textLeft + 23, 960});
  EXPECT_EQ(field->caretPosition(), 1);
}
