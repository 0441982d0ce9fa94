#include "game/block_prefab.h"

#include <cmath>
#include <string>
#include <vector>

#include "game/block.h"
#include "game/block_type.h"
#include "game/map_manager.h"
#include "platform/physics.h"

namespace block_prefab {

namespace {

constexpr float h = kHalfCell;

bool HasLifeText(int type) {
  const BlockTraits traits = BlockType::Traits(type);
  return !traits.isAllLife && (traits.life == BlockLifeRule::FromFile || traits.life == BlockLifeRule::DoubleFile);
}

std::vector<engine::Vec2> Shape(int type) {
  switch (type) {
    // Right triangles, the missing corner turning clockwise from top-right.
    case BlockType::_3_Triangle1: return {{-h, -h}, {h, -h}, {-h, h}};
    case BlockType::_4_Triangle2: return {{-h, -h}, {h, -h}, {h, h}};
    case BlockType::_5_Triangle3: return {{h, -h}, {h, h}, {-h, h}};
    case BlockType::_6_Triangle4: return {{-h, -h}, {h, h}, {-h, h}};
    case BlockType::ShiZiRotateWood: {
      const float t = 0.1f;  // half the arm thickness
      return {{-t, -h}, {t, -h}, {t, -t}, {h, -t}, {h, t}, {t, t}, {t, h}, {-t, h}, {-t, t}, {-h, t}, {-h, -t}, {-t, -t}};
    }
    case BlockType::SanJiaoRotateWood: {
      std::vector<engine::Vec2> points;
      for (int i = 0; i < 3; ++i) {
        const float a = engine::kPi / 2 + i * 2 * engine::kPi / 3;
        points.push_back({h * std::cos(a), h * std::sin(a)});
      }
      return points;
    }
    default: return {};
  }
}

void AddCollider(engine::GameObject* graphic, int type, float localPitch) {
  graphic->layer = engine::LayerMask::NameToLayer("Block");
  graphic->tag = "Block";
  const BlockOffset extent = BlockType::GetBlockOffsetByType(type);
  if (std::vector<engine::Vec2> points = Shape(type); !points.empty()) {
    graphic->AddComponent<engine::PolygonCollider2D>()->points = std::move(points);
    return;
  }
  switch (type) {
    case BlockType::_21_AddOneBall:
    case BlockType::_22_AddTwoBall:
    case BlockType::_23_AddThreeBall:
    case BlockType::BlackHoleIn:
      graphic->AddComponent<engine::CircleCollider2D>()->radius = 0.3f;
      return;
    case BlockType::_24_RandomDirBall:
      graphic->AddComponent<engine::CircleCollider2D>()->radius = 0.35f;
      return;
    case BlockType::BlackHoleOut:
      return;  // the exit is never touched
    case BlockType::YiZiRotateWood:
      graphic->AddComponent<engine::BoxCollider2D>()->size = {2 * h, 0.2f};
      return;
    default: {
      auto* box = graphic->AddComponent<engine::BoxCollider2D>();
      box->size = {2 * h + (extent.rowOffset - 1) * localPitch, 2 * h + (extent.columnOffset - 1) * localPitch};
      return;
    }
  }
}

engine::GameObject* MakeGraphic(engine::GameObject* view, int type, float localPitch) {
  engine::GameObject* graphic = engine::GameObject::Create(std::to_string(type), view);
  auto* parts = graphic->AddComponent<BlockGraphic>();
  parts->sprite = graphic->AddComponent<BlockSprite>();
  if (HasLifeText(type)) parts->lifeText = graphic->AddComponent<BlockLifeText>();
  // A multi-cell graphic is centred on its block, up and right of the anchor.
  const BlockOffset extent = BlockType::GetBlockOffsetByType(type);
  graphic->transform().localPosition(
      {(extent.rowOffset - 1) * localPitch / 2, (extent.columnOffset - 1) * localPitch / 2, 0});
  if (type == BlockType::_12_OddCantMove || type == BlockType::_13_EvenCantMove || type == BlockType::_16_Odd ||
      type == BlockType::_17_Even) {
    auto* mask = graphic->AddComponent<BlockMask>();
    mask->rightMask = engine::GameObject::Create("rightMask", graphic);
    mask->leftMask = engine::GameObject::Create("leftMask", graphic);
    mask->rightMask->AddComponent<BlockSprite>();
    mask->leftMask->AddComponent<BlockSprite>();
    parts->mask = mask;
  }
  if (type == BlockType::ShiZiRotateWood || type == BlockType::YiZiRotateWood ||
      type == BlockType::SanJiaoRotateWood || type == BlockType::Rotate360Shoot) {
    graphic->AddComponent<BlockRotate>();
  }
  if (type == BlockType::Rotate360Shoot) {
    parts->shootPoint = engine::GameObject::Create("rotateShootPoint", graphic);
    parts->shootPoint->transform().localPosition({0, h, 0});
  }
  AddCollider(graphic, type, localPitch);
  graphic->SetActive(false);
  return graphic;
}

}  // namespace

float CurrentLocalPitch() {
  const MapManager& map = MapManager::Instance();
  const float scale = map.GetBlockScale().x;
  if (map.GetBlockWidth() <= 0 || scale <= 0) return 2 * h + 0.05f;
  return (map.GetBlockWidth() + MapManager::kCellGap) / scale;
}

engine::GameObject* CreateBlockView(float localPitch) {
  engine::GameObject* view = engine::GameObject::Create("Block");
  engine::GameObject* gift = engine::GameObject::Create("giftEffect", view);
  gift->SetActive(false);
  static const std::vector<int> types = BlockType::DefinedBetween(1, BlockType::Block10x1);
  for (int type : types) MakeGraphic(view, type, localPitch);
  auto* block = view->AddComponent<Block>();
  block->giftEffect = gift;
  return view;
}

bool ShowsLife(int type) { return HasLifeText(type); }

engine::GameObject* CreateWarningMarker() {
  engine::GameObject* marker = engine::GameObject::Create("BlockTips");
  marker->AddComponent<BlockSprite>()->color = {1, 0.2f, 0.2f, 1};
  return marker;
}

}  // namespace block_prefab
