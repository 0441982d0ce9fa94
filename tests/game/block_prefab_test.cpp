#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include "board_fixture.h"
#include "game/block.h"
#include "game/block_prefab.h"
#include "game/block_type.h"

namespace board_test {
namespace {

// Everything about a view's tree that play can tell apart: names, order,
// activity, positions, the components on each object and every instance id
// (counted from the view's own, which ties in physics are broken by).
void Describe(const engine::GameObject& o, int base, std::string& out) {
  const engine::Vec3 p = o.transform().localPosition();
  out += o.name() + " #" + std::to_string(o.GetInstanceID() - base) + (o.activeSelf() ? " on" : " off") + " (" +
         std::to_string(p.x) + "," + std::to_string(p.y) + ") layer " + std::to_string(o.layer) + " " + o.tag + ":";
  for (const auto& c : o.components()) {
    const engine::Component& component = *c;
    out += std::string(" ") + typeid(component).name() + "#" + std::to_string(c->GetInstanceID() - base);
  }
  out += "\n";
  for (const auto& child : o.children()) Describe(*child, base, out);
}

std::string Describe(const engine::GameObject& view) {
  std::string out;
  Describe(view, view.GetInstanceID(), out);
  return out;
}

TEST(BlockPrefab, GraphicsMadeWhenFirstShownMatchAViewMadeWhole) {
  ResetGameState();
  const float pitch = 1.05f;
  const std::vector<int> types = BlockType::DefinedBetween(1, BlockType::Block10x1);
  ASSERT_GT(types.size(), 10u);
  // Asked for in an order unlike the children's: a stride through the types.
  std::vector<int> asked;
  for (size_t i = 0; i < types.size(); ++i) asked.push_back(types[(types.size() / 2 + i * 7) % types.size()]);
  std::vector<int> sorted = asked;
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(sorted, types);  // every type once

  engine::GameObject* whole = block_prefab::CreateBlockView(pitch, true);
  engine::GameObject* deferred = block_prefab::CreateBlockView(pitch);
  // Made after the view: its id is past every id the view's graphics will take.
  engine::GameObject* next = engine::GameObject::Create("next");
  EXPECT_LT(deferred->childCount(), whole->childCount() / 4);
  Block* block = deferred->GetComponent<Block>();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->FindGraphic(0), nullptr);  // no such type: nothing made
  EXPECT_EQ(block->FindGraphic(BlockType::Block10x1 + 1), nullptr);
  for (int type : asked) {
    BlockGraphic* graphic = block->FindGraphic(type);
    ASSERT_NE(graphic, nullptr) << type;
    EXPECT_EQ(graphic->gameObject()->name(), std::to_string(type));
    EXPECT_EQ(block->FindGraphic(type), graphic) << "made once";
  }
  EXPECT_EQ(Describe(*deferred), Describe(*whole));
  // Both views span as many ids, and making the graphics took none from later objects.
  EXPECT_EQ(next->GetInstanceID() - deferred->GetInstanceID(), deferred->GetInstanceID() - whole->GetInstanceID());
  EXPECT_EQ(engine::GameObject::Create("after")->GetInstanceID(), next->GetInstanceID() + 1);
  int highest = 0;
  std::vector<const engine::GameObject*> walk{deferred};
  while (!walk.empty()) {
    const engine::GameObject* o = walk.back();
    walk.pop_back();
    highest = std::max(highest, o->GetInstanceID());
    for (const auto& c : o->components()) highest = std::max(highest, c->GetInstanceID());
    for (const auto& child : o->children()) walk.push_back(child.get());
  }
  EXPECT_LT(highest, next->GetInstanceID());
  ResetGameState();
}

TEST(BlockPrefab, AnObjectMadeInAReservedRangeTakesItsIds) {
  ResetGameState();
  const int first = engine::ReserveInstanceIds(3);
  engine::GameObject* outside = engine::GameObject::Create("outside");
  EXPECT_EQ(outside->GetInstanceID(), first + 3);
  {
    engine::InstanceIdRange ids(first, 3);
    engine::GameObject* inside = engine::GameObject::Create("inside");
    EXPECT_EQ(inside->GetInstanceID(), first);
    EXPECT_EQ(inside->AddComponent<BlockSprite>()->GetInstanceID(), first + 1);
    EXPECT_EQ(ids.used(), 2);
  }
  EXPECT_EQ(engine::GameObject::Create("after")->GetInstanceID(), first + 4);
  ResetGameState();
}

}  // namespace
}  // namespace board_test
