// The gold and wheel windows' ribbon titles, from the shipped templates: the
// longest wording of each title stays on one line between the ribbon's
// folded ends instead of running over them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/templates.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
#include "screens/gold_windows.h"
#include "screens/localized_text.h"
#include "screens/wheel_window.h"
#include "game_screen_fixture.h"

namespace {

class RibbonTitleLayoutTest : public GameScreenTest {
 protected:
  void SetUp() override {
    GameScreenTest::SetUp();
    RegisterGoldWindows();
    RegisterLabelComponents();
    RegisterWheelWindow();
  }
};

TEST_F(RibbonTitleLayoutTest, LongTitlesShrinkOntoOneLineInsideTheRibbon) {
  struct Case {
    const char* window;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"UI/ReceiveGoldWindow", {"Congratulations!", "おめでとうございます！", "Binabati kita!", "¡Felicidades!"}},
      {"UI/GoldInfoWindow", {"My Gold", "Meu ouro", "Ang Aking Ginto"}},
      {"UI/GetCashWindow", {"Cash out", "Levantar dinheiro", "Mag-cash out"}},
      {"UI/WheelWindow", {"Lucky Wheel", "Roda da Sorte", "Vòng quay may mắn"}},
      {"UI/GoldHelpWindow", {"Help", "Tulong", "Trợ giúp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    engine::Templates::ClearCache();
    engine::GameObject* root = engine::Templates::Instantiate(c.window);
    ASSERT_NE(root, nullptr);
    Frames(1);  // laid out
    engine::GameObject* ribbon = root->Find("Panel/Header");
    engine::GameObject* titleObject = root->Find("Panel/Header/Title");
    ASSERT_TRUE(ribbon && titleObject);
    auto* title = titleObject->GetComponent<engine::Text>();
    ASSERT_NE(title, nullptr);
    // The folded ends take about a seventh of the ribbon on each side.
    const float band = ribbon->GetComponent<engine::RectTransform>()->WorldBounds().width;
    EXPECT_LE(titleObject->GetComponent<engine::RectTransform>()->WorldBounds().width, band * 0.72f);
    const float box = titleObject->GetComponent<engine::RectTransform>()->rect().width;
    for (const std::string& text : c.titles) {
      SCOPED_TRACE(text);
      title->text(text);
      const engine::TextLayoutResult& laid = title->layout();
      EXPECT_EQ(laid.lines.size(), 1u);
      EXPECT_LE(laid.width, box);
    }
    engine::Destroy(root);
    Frames(1);
  }
}

}  // namespace
