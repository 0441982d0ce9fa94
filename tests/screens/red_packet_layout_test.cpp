// The red-packet offer's layout, from the shipped template: the open label
// fits its coin in every variant's wording, and the description sits inside
// the envelope's flap, never across its edge.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
