// The red-packet offer's layout, from the shipped template: the open label
// fits its coin in every variant's wording, the description sits inside
// the envelope's flap, never across its edge, and the payment icons scroll
// through their strip as a ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/templates.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
#include "reward/red_packet_triggers.h"
#include "game_screen_fixture.h"

namespace {

class RedPacketLayoutTest : public GameScreenTest {
 protected:
  void SetUp() override {
    GameScreenTest::SetUp();
    RegisterRewardComponents();
    engine::Templates::ClearCache();
    root = engine::Templates::Instantiate("UI/RedEnvelope");
    ASSERT_NE(root, nullptr);
    Frames(1);  // laid out
  }
  engine::GameObject* Find(const std::string& path) {
    engine::GameObject* o = root->Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  static engine::Rect Bounds(engine::GameObject* o) { return o->GetComponent<engine::RectTransform>()->WorldBounds(); }
  engine::GameObject* root = nullptr;
};

TEST_F(RedPacketLayoutTest, OpenFitsItsCoinAndTheDescriptionSitsInTheFlap) {
  engine::GameObject* coin = Find("WaitOpen/Body/Open");
  auto* label = Find("WaitOpen/Body/Open/Label")->GetComponent<engine::Text>();
  engine::GameObject* flap = Find("WaitOpen/Body/Flap");
  auto* desc = Find("WaitOpen/Body/Desc")->GetComponent<engine::Text>();
  ASSERT_TRUE(coin && label && flap && desc);
  const engine::Rect face = Bounds(coin);
  // The coin's face is inside its rim: the label stays within 80 % of it.
  for (const char* word : {"開", "Open", "Abrir", "Buka", "Buksan", "เปิด", "Mở"}) {
    SCOPED_TRACE(word);
    label->text(word);
    const engine::TextLayoutResult& laid = label->layout();
    ASSERT_FALSE(laid.lines.empty());
    EXPECT_LE(laid.width, face.width * 0.8f);
    EXPECT_LE(laid.height, face.height * 0.8f);
  }
  const engine::Rect lid = Bounds(flap);
  // The two descriptions the panel shows (abroad, and the domestic one for
  // a first red packet, which sizes its own lines).
  for (const char* text :
       {"Reward received\nWatch video", "Você ganhou uma recompensa em dinheiro!\nAssistir vídeo",
        "<size=84>恭喜!\n\n</size><size=50>你获得<size=58><b>新手专属红包!</b></size>\n点击立即领取</size>"}) {
    SCOPED_TRACE(text);
    desc->text(text);
    const engine::TextLayoutResult& laid = desc->layout();
    const engine::Rect box = Bounds(desc->gameObject());
    const float centre = box.y + box.height / 2;
    EXPECT_GE(centre - laid.height / 2, lid.y) << "below the flap's bottom edge";
    EXPECT_LE(centre + laid.height / 2, lid.y + lid.height);
  }
}

// The icons run left to right and come back in at the left edge: each stays
// over the strip (none runs on unseen past its end or pops up in its
// middle) and neighbours never overlap, for every frame of a long look.
TEST_F(RedPacketLayoutTest, ThePaymentIconsScrollThroughTheirStripWithoutOverlapping) {
  engine::GameObject* list = Find("WaitOpen/Body/PayList");
  engine::GameObject* strip = Find("WaitOpen/Body/PayList/Strip");
  ASSERT_TRUE(list && strip);
  Find("WaitOpen")->SetActive(true);
  list->SetActive(true);
  ASSERT_TRUE(strip->activeInHierarchy());
  std::vector<engine::GameObject*> icons;
  for (int k = 0; k < 5; ++k) icons.push_back(Find("WaitOpen/Body/PayList/Strip/Pay" + std::to_string(k)));
  ASSERT_EQ(std::count(icons.begin(), icons.end(), nullptr), 0);
  const engine::Rect area = Bounds(list);
  const float start = Bounds(icons[0]).x;
  bool moved = false;
  for (int frame = 0; frame < 60 * 12; ++frame) {
    Frames(1);
    std::vector<std::pair<float, float>> spans;  // centre, half width
    for (engine::GameObject* icon : icons) {
      const engine::Rect b = Bounds(icon);
      spans.push_back({b.x + b.width / 2, b.width / 2});
    }
    moved = moved || Bounds(icons[0]).x != start;
    std::sort(spans.begin(), spans.end());
    for (size_t k = 0; k < spans.size(); ++k) {
      ASSERT_GE(spans[k].first, area.xMin() - 1) << "frame " << frame;
      ASSERT_LE(spans[k].first, area.xMax() + 1) << "frame " << frame;
      if (k > 0)
        ASSERT_GE(spans[k].first - spans[k - 1].first, spans[k].second + spans[k - 1].second)
            << "frame " << frame << ": icons overlap";
    }
  }
  EXPECT_TRUE(moved);
}

}  // namespace
