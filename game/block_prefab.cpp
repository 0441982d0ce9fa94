#include "game/block_prefab.h"

#include <algorithm>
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

bool HasMask(int type) {
  return type == BlockType::_12_OddCantMove || type == BlockType::_13_EvenCantMove || type == BlockType::_16_Odd ||
         type == BlockType::_17_Even;
}

bool Rotates(int type) {
  return type == BlockType::ShiZiRotateWood || type == BlockType::YiZiRotateWood ||
         type == BlockType::SanJiaoRotateWood || type == BlockType::Rotate360Shoot;
}

// The instance ids MakeGraphic takes for the type: the object, BlockGraphic,
// BlockSprite, then each optional part (the mask's component, two halves and
// their sprites count five), then the collider.
int IdsOf(int type) {
  return 3 + (HasLifeText(type) ? 1 : 0) + (HasMask(type) ? 5 : 0) + (Rotates(type) ? 1 : 0) +
         (type == BlockType::Rotate360Shoot ? 1 : 0) + (type == BlockType::BlackHoleOut ? 0 : 1);
}

BlockGraphic* MakeGraphic(engine::GameObject* view, int type, float localPitch) {
  engine::GameObject* graphic = engine::GameObject::Create(std::to_string(type), view);
  // Hidden until a binding shows it; its parts wake then.
  graphic->SetActive(false);
  auto* parts = graphic->AddComponent<BlockGraphic>();
  parts->sprite = graphic->AddComponent<BlockSprite>();
  if (HasLifeText(type)) parts->lifeText = graphic->AddComponent<BlockLifeText>();
  // A multi-cell graphic is centred on its block, up and right of the anchor.
  const BlockOffset extent = BlockType::GetBlockOffsetByType(type);
  graphic->transform().localPosition(
      {(extent.rowOffset - 1) * localPitch / 2, (extent.columnOffset - 1) * localPitch / 2, 0});
  if (HasMask(type)) {
    auto* mask = graphic->AddComponent<BlockMask>();
    mask->rightMask = engine::GameObject::Create("rightMask", graphic);
    mask->leftMask = engine::GameObject::Create("leftMask", graphic);
    mask->rightMask->AddComponent<BlockSprite>();
    mask->leftMask->AddComponent<BlockSprite>();
    parts->mask = mask;
  }
  if (Rotates(type)) graphic->AddComponent<BlockRotate>();
  if (type == BlockType::Rotate360Shoot) {
    parts->shootPoint = engine::GameObject::Create("rotateShootPoint", graphic);
    parts->shootPoint->transform().localPosition({0, h, 0});
  }
  AddCollider(graphic, type, localPitch);
  return parts;
}

const std::vector<int>& GraphicTypes() {
  static const std::vector<int> types = BlockType::DefinedBetween(1, BlockType::Block10x1);
  return types;
}

// Where each type's ids start within a view's graphics, and how many all take.
struct IdLayout {
  std::vector<int> offset;  // by index in GraphicTypes()
  int total = 0;
};

const IdLayout& Layout() {
  static const IdLayout layout = [] {
    IdLayout l;
    for (int type : GraphicTypes()) {
      l.offset.push_back(l.total);
      l.total += IdsOf(type);
    }
    return l;
  }();
  return layout;
}

}  // namespace

float CurrentLocalPitch() {
  const MapManager& map = MapManager::Instance();
  const float scale = map.GetBlockScale().x;
  if (map.GetBlockWidth() <= 0 || scale <= 0) return 2 * h + 0.05f;
  return (map.GetBlockWidth() + MapManager::kCellGap) / scale;
}

engine::GameObject* CreateBlockView(float localPitch, bool allNow) {
  engine::GameObject* view = engine::GameObject::Create("Block");
  engine::GameObject* gift = engine::GameObject::Create("giftEffect", view);
  gift->SetActive(false);
  const std::vector<int>& types = GraphicTypes();
  const IdLayout& layout = Layout();
  // A view shows one type at a time and most levels use a few: a graphic is
  // made when first shown, with the ids it would have taken here. Rotating
  // ones take part in every frame's update, in creation order, so they are
  // made now.
  const int firstId = engine::ReserveInstanceIds(layout.total);
  for (size_t i = 0; i < types.size(); ++i) {
    if (!allNow && !Rotates(types[i])) continue;
    engine::InstanceIdRange ids(firstId + layout.offset[i], IdsOf(types[i]));
    MakeGraphic(view, types[i], localPitch);
  }
  auto* block = view->AddComponent<Block>();
  block->giftEffect = gift;
  block->DeferGraphics(firstId, localPitch);
  return view;
}

BlockGraphic* MakeDeferredGraphic(engine::GameObject* view, int type, int firstId, float localPitch) {
  const std::vector<int>& types = GraphicTypes();
  auto it = std::lower_bound(types.begin(), types.end(), type);
  if (it == types.end() || *it != type) return nullptr;
  const size_t index = static_cast<size_t>(it - types.begin());
  engine::InstanceIdRange ids(firstId + Layout().offset[index], IdsOf(type));
  return MakeGraphic(view, type, localPitch);
}

bool ShowsLife(int type) { return HasLifeText(type); }

engine::GameObject* CreateWarningMarker() {
  engine::GameObject* marker = engine::GameObject::Create("BlockTips");
  marker->AddComponent<BlockSprite>()->color = {1, 0.2f, 0.2f, 1};
  return marker;
}

}  // namespace block_prefab
