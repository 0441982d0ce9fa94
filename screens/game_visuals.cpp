#include "screens/game_visuals.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "game/ball.h"
#include "game/ball_manager.h"
#include "game/block.h"
#include "game/block_prefab.h"
#include "game/block_type.h"
#include "game/block_visuals.h"
#include "game/draw_ray.h"
#include "game/effect_manager.h"
#include "game/game_setting.h"
#include "game/score_manager.h"
#include "game/sweep_hit.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/rect_transform.h"
#include "screens/ball_skins.h"
#include "screens/image_manager.h"

namespace game_visuals {

namespace {

using engine::GameObject;
using engine::SpriteRenderer;
using engine::Vec2;

constexpr float kCell = 2 * block_prefab::kHalfCell;  // a one-cell graphic, local units
constexpr float kDigitHeight = 0.40f;
constexpr float kDigitRowWidth = 0.8f;  // long numbers shrink to stay inside the cell

// Where a block's number goes (local units; a cell is kCell wide): the
// middle of the cell, unless an icon shares it. The number never runs under
// an icon.
struct DigitPlace {
  Vec2 centre{0, 0};
  float height = kDigitHeight;
  float maxWidth = kDigitRowWidth;
};
// A pick-up's icon (diamond, red packet) fills the upper part of its block
// and the number the lower part, one above the other with a small gap.
constexpr float kIconSide = 0.44f;
constexpr float kIconCentreY = 0.21f;
constexpr DigitPlace kUnderIcon{{0, -0.2f}, 0.34f, 0.72f};
// The bomb is all icon: its number sits on the bomb's round body (the art's
// circle at (46, 56), radius 36, of 100), small enough to stay inside it.
constexpr float kBombIconSide = 0.8f * kCell;
constexpr DigitPlace kOnBomb{{(0.46f - 0.5f) * kBombIconSide, (0.5f - 0.56f) * kBombIconSide}, 0.33f, 0.38f};
constexpr float kCounterHeight = 0.34f;
constexpr float kCounterMaxWidth = 1.6f;
constexpr char kIconName[] = "visualIcon";
constexpr char kDigitsName[] = "visualDigits";
constexpr char kShutterName[] = "visualShutter";
constexpr char kTrailName[] = "visualTrail";
constexpr char kBeamName[] = "visualBeam";
constexpr float kScoreGlyphPerFontSize = 0.1f;  // a size-6 score stands 0.6 units tall
constexpr float kScoreMaxWidth = 2.4f;
constexpr float kBeamWidth = 0.5f;
constexpr float kBeamFade = 0.4f;  // seconds a beam takes to fade once its head has gone
// A ball that moved further than this between two drawn frames was put
// somewhere (pooled, sent home), not flown there: its trail starts again.
constexpr float kTrailJump = 1.5f;

SpriteRenderer* Renderer(GameObject& o, const std::string& sprite, Vec2 size, int order) {
  auto* r = o.GetComponent<SpriteRenderer>();
  if (!r) r = o.AddComponent<SpriteRenderer>();
  r->sprite = sprite;
  r->size = size;
  r->sortingOrder = order;
  return r;
}

GameObject* Child(GameObject& parent, const char* name) {
  for (const auto& c : parent.children())
    if (c->name() == name) return c.get();
  return GameObject::Create(name, &parent);
}

GameObject* FindChild(GameObject& parent, const char* name) {
  for (const auto& c : parent.children())
    if (c->name() == name) return c.get();
  return nullptr;
}

int TypeOf(const GameObject& graphic) {
  const std::string& n = graphic.name();
  if (n.empty() || n.size() > 6 || !std::all_of(n.begin(), n.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return -1;
  return std::stoi(n);
}

// The drawn extent of a block graphic: its box collider when it has one
// (multi-cell blocks are sized to the board's pitch there), else one cell.
Vec2 GraphicSize(GameObject& graphic) {
  if (auto* box = graphic.GetComponent<engine::BoxCollider2D>())
    if (box->size.x >= kCell * 0.99f && box->size.y >= kCell * 0.99f) return box->size;
  return {kCell, kCell};
}

// Lays a row of glyph sprites (digits, and "x" for the ball counter) side by
// side, centred on `row`, each an outline under a white fill. Objects are
// reused; extra ones are switched off.
void SyncGlyphRow(GameObject& row, const std::string& glyphs, float height, float maxWidth,
                  engine::Color outline, engine::Color fill = {1, 1, 1, 1}, int outlineOrder = kDigitOutline) {
  while (row.children().size() < glyphs.size()) {
    GameObject* d = GameObject::Create("digit", &row);
    d->AddComponent<SpriteRenderer>();  // outline
    d->AddComponent<SpriteRenderer>();  // fill
  }
  const float width = height * 0.6f, advance = height * 0.5f;
  const float n = static_cast<float>(glyphs.size());
  const float scale = std::min(1.0f, maxWidth / (n * advance + (width - advance)));
  // A missing or failed outline colour still needs a dark edge: white on
  // the light colours is otherwise unreadable.
  if (outline.a <= 0) outline = {0.15f, 0.1f, 0.2f, 1};
  for (size_t i = 0; i < row.children().size(); ++i) {
    GameObject& d = *row.children()[i];
    if (i >= glyphs.size()) {
      d.SetActive(false);
      continue;
    }
    d.SetActive(true);
    d.transform().localPosition({(static_cast<float>(i) - (n - 1) / 2) * advance * scale, 0, 0});
    std::vector<SpriteRenderer*> parts = d.GetComponents<SpriteRenderer>();
    const Vec2 size{width * scale, height * scale};
    parts[0]->sprite = DigitOutlinePath(glyphs[i]);
    parts[0]->size = size;
    parts[0]->sortingOrder = outlineOrder;
    parts[0]->color = outline;
    parts[1]->sprite = DigitPath(glyphs[i]);
    parts[1]->size = size;
    parts[1]->sortingOrder = outlineOrder + (kDigitFill - kDigitOutline);
    parts[1]->color = fill;
  }
}

// The digits of `text` (and the one extra glyph it may show) as a row
// under `host`, hidden when there are none.
void SyncGlyphText(GameObject& host, const std::string& text, char extra, float height, float maxWidth,
                   engine::Color outline, engine::Color fill = {1, 1, 1, 1}, int outlineOrder = kDigitOutline) {
  std::string glyphs;
  for (char ch : text)
    if ((ch >= '0' && ch <= '9') || ch == extra) glyphs.push_back(ch);
  GameObject* row = Child(host, kDigitsName);
  row->SetActive(!glyphs.empty());
  if (!glyphs.empty()) SyncGlyphRow(*row, glyphs, height, maxWidth, outline, fill, outlineOrder);
}

void SyncLifeDigits(GameObject& graphic, const BlockLifeText* text, const DigitPlace& place) {
  std::string digits;
  if (text)
    for (char ch : text->text)
      if (ch >= '0' && ch <= '9') digits.push_back(ch);
  GameObject* row = digits.empty() ? FindChild(graphic, kDigitsName) : Child(graphic, kDigitsName);
  if (!row) return;
  row->SetActive(!digits.empty());
  if (digits.empty()) return;
  row->transform().localPosition({place.centre.x, place.centre.y, 0});
  SyncGlyphRow(*row, digits, place.height, place.maxWidth, text->outlineColor);
}

// The ball counter ("x12") under the launch point; it follows the counter
// object, which the ball manager moves with the launch point.
void SyncBallCounter(GameObject& counter, const BallCountText& text) {
  SyncGlyphText(counter, text.text, 'x', kCounterHeight, kCounterMaxWidth, {0.1f, 0.08f, 0.2f, 1});
}

void SyncBlockGraphic(GameObject& graphic, const BlockGraphic& parts) {
  const int type = TypeOf(graphic);
  if (type < 0) return;
  const Vec2 size = GraphicSize(graphic);
  const engine::Color tint = parts.sprite ? parts.sprite->color : engine::Color{1, 1, 1, 1};
  Renderer(graphic, BlockSpritePath(type), size, kBlockBody)->color = tint;
  DigitPlace place;
  if (const std::string icon = BlockIconPath(type); !icon.empty()) {
    GameObject* o = Child(graphic, kIconName);
    // The bomb's body is transparent by design; its icon carries the look.
    // Other icons fade with their body.
    const bool bomb = type == BlockType::Bomb;
    const float alpha = bomb ? 1.0f : tint.a;
    const float side = bomb ? kBombIconSide : kIconSide;
    o->transform().localPosition({0, bomb ? 0.0f : kIconCentreY, 0});
    Renderer(*o, icon, {side, side}, kBlockIcon)->color = {1, 1, 1, alpha};
    place = bomb ? kOnBomb : kUnderIcon;
  }
  SyncLifeDigits(graphic, parts.lifeText, place);
}

// A half slides from the cell's middle (closed, x = 0) towards its edge; its
// shutter is drawn from the cell's edge to the half's inner edge, so an open
// mask shows as two narrow shutters inside the cell, never over a neighbour.
void SyncMaskHalf(GameObject& half, const BlockSprite& sprite) {
  const bool right = half.name() == "rightMask";
  const float x = half.transform().localPosition().x;
  const float width = std::clamp(kCell / 2 - std::abs(x), 0.0f, kCell / 2);
  GameObject* shutter = Child(half, kShutterName);
  const float side = right ? 1.0f : -1.0f;
  // The shutter's centre, in the half's own coordinates.
  shutter->transform().localPosition({side * (kCell / 2 - width / 2) - x, 0, 0});
  SpriteRenderer* r = Renderer(*shutter, right ? "Sprites/block_mask_right" : "Sprites/block_mask_left",
                               {width, kCell}, kMask);
  r->color = sprite.color;
  if (width <= 0.001f) r->color.a = 0;
}

// The points a ball scored float over the board in the score's colour, on
// top of the effects, as digits of the blocks' own face.
void SyncScorePopUp(GameObject& o, const ScoreText& score) {
  // It fades out at the end of its rise, outline and all.
  const float alpha = score.color.a;
  SyncGlyphText(o, alpha > 0.01f ? score.text : std::string(), '+',
                static_cast<float>(score.fontSize) * kScoreGlyphPerFontSize, kScoreMaxWidth,
                {0.12f, 0.06f, 0.18f, alpha}, score.color, kScorePopUp);
}

// Where a ball was on the last drawn frames, newest first.
class BallTrailPoints : public engine::Component {
 public:
  std::vector<Vec2> points;
};

// A streak of fading, narrowing segments through the ball's last positions.
void SyncBallTrail(GameObject& o, float diameter) {
  auto* state = o.GetComponent<BallTrailPoints>();
  if (!state) state = o.AddComponent<BallTrailPoints>();
  std::vector<Vec2>& pts = state->points;
  const Vec2 now = o.transform().position().xy();
  if (!pts.empty() && Vec2::Distance(pts.front(), now) > kTrailJump) pts.clear();
  pts.insert(pts.begin(), now);
  if (pts.size() > static_cast<size_t>(kBallTrailSegments) + 1) pts.resize(kBallTrailSegments + 1);
  GameObject* trail = Child(o, kTrailName);
  while (trail->children().size() < static_cast<size_t>(kBallTrailSegments))
    GameObject::Create("segment", trail)->AddComponent<SpriteRenderer>();
  for (int i = 0; i < kBallTrailSegments; ++i) {
    GameObject& seg = *trail->children()[i];
    SpriteRenderer* r = seg.GetComponent<SpriteRenderer>();
    const bool shown = static_cast<size_t>(i + 1) < pts.size() && Vec2::Distance(pts[i], pts[i + 1]) > 0.001f;
    if (!shown) {
      r->color.a = 0;
      continue;
    }
    const Vec2 a = pts[i], b = pts[i + 1];
    const float share = 1 - static_cast<float>(i) / kBallTrailSegments;
    const float width = diameter * (0.3f + 0.65f * share);
    seg.transform().position({(a.x + b.x) / 2, (a.y + b.y) / 2, 0});
    seg.transform().rotation(std::atan2(a.y - b.y, a.x - b.x) * engine::kRad2Deg);
    r->sprite = kBallTrailSprite;
    r->size = {Vec2::Distance(a, b) + width * 0.5f, width};
    r->sortingOrder = kBallTrail;
    r->color = {1, 1, 1, 0.85f * share};
  }
}

// A ray's beam: from where it was fired to its head, full while the head
// travels, then fading.
void SyncRayBeam(GameObject& o, const EffectVisual& effect, float elapsed) {
  GameObject* beam = Child(o, kBeamName);
  const Vec2 head = o.transform().position().xy();
  const float length = Vec2::Distance(effect.beamFrom, head);
  beam->transform().position({(effect.beamFrom.x + head.x) / 2, (effect.beamFrom.y + head.y) / 2, 0});
  beam->transform().rotation(std::atan2(head.y - effect.beamFrom.y, head.x - effect.beamFrom.x) * engine::kRad2Deg);
  SpriteRenderer* r = Renderer(*beam, kRayBeamSprite, {length, kBeamWidth}, kRayBeam);
  const float fade = std::clamp((elapsed - effect.beamSeconds) / kBeamFade, 0.0f, 1.0f);
  r->color = {1, 1, 1, length > 0.001f ? 1 - fade : 0};
}

struct Walk {
  std::unordered_set<const GameObject*> dots;
  const GameObject* ghost = nullptr;
  std::vector<GameObject*>* seen = nullptr;  // the objects synced, in order

  void Visit(GameObject& o) {
    if (!o.activeSelf() || o.destroyPending()) return;
    // UI trees (windows, lists) hold no world objects; skipping them keeps
    // the walk to the board's size.
    if (!OnlySprites(o) && o.GetComponent<engine::RectTransform>()) return;
    if (seen) seen->push_back(&o);
    Sync(o);
    for (const auto& c : o.children()) Visit(*c);
  }

  void Sync(GameObject& o) {
    // Most of the board is plain sprites (the parts drawn for blocks, balls
    // and effects): none of the kinds below, so no need to ask for each.
    if (OnlySprites(o))
      VisitPlain(o);
    else
      VisitKinds(o);
  }

  static bool OnlySprites(const GameObject& o) {
    for (const auto& c : o.components()) {
      const engine::Component& component = *c;
      if (typeid(component) != typeid(SpriteRenderer)) return false;
    }
    return true;
  }

  // What only a plain object can be: an aim dot, the ghost ball, a gift.
  void VisitPlain(GameObject& o) {
    if (dots.count(&o)) {
      const float d = sweep::kBallRadius;
      Renderer(o, "Sprites/aim_dot", {d, d}, kAimDot);
    } else if (&o == ghost) {
      const float d = 2 * sweep::kBallRadius;
      Renderer(o, "Sprites/ghost_ball", {d, d}, kGhostBall);
    } else if (o.name() == "giftEffect" && o.parent() && o.parent()->GetComponent<Block>()) {
      Renderer(o, "Sprites/block_gift", {kCell * 1.08f, kCell * 1.08f}, kGift);
    }
  }

  void VisitKinds(GameObject& o) {
    if (auto* graphic = o.GetComponent<BlockGraphic>()) {
      SyncBlockGraphic(o, *graphic);
    } else if (auto* sprite = o.GetComponent<BlockSprite>()) {
      GameObject* parent = o.parent();
      if (parent && parent->GetComponent<BlockMask>())
        SyncMaskHalf(o, *sprite);
      else  // the danger marker over a block in the last rows
        Renderer(o, "Sprites/block_tips", {kCell, kCell}, kWarning)->color = sprite->color;
    } else if (auto* counter = o.GetComponent<BallCountText>()) {
      SyncBallCounter(o, *counter);
    } else if (auto* ball = o.GetComponent<Ball>()) {
      const float d = 2 * ball->_radius;
      Renderer(o, ImageManager::BallSprite(ball->image()), {d, d}, kBall);
      SyncBallTrail(o, d);
    } else if (auto* effect = o.GetComponent<EffectVisual>()) {
      SpriteRenderer* r = Renderer(o, EffectSpritePath(effect->kind), EffectSize(effect->kind), kEffect);
      // Timed effects fade out over their last third.
      float alpha = 1;
      auto* timer = o.GetComponent<AutoParticle>();
      if (timer && timer->isStartCount && timer->destroyTime > 0) {
        const float left = 1 - timer->destroyCount / timer->destroyTime;
        alpha = std::clamp(left * 3, 0.0f, 1.0f);
      }
      r->color = {1, 1, 1, alpha};
      if (effect->beam) SyncRayBeam(o, *effect, timer ? timer->destroyCount : 0);
    } else if (auto* score = o.GetComponent<ScoreText>()) {
      SyncScorePopUp(o, *score);
    } else {
      VisitPlain(o);
    }
  }
};

Walk MakeWalk() {
  Walk w;
  for (GameObject* dot : DrawRay::instance().shownDots())
    if (dot) w.dots.insert(dot);
  // The ghost ball is only looked up when the aim line has dots: asking for it
  // otherwise would make one.
  if (!w.dots.empty()) w.ghost = DrawRay::instance().shootTipsBall();
  return w;
}

}  // namespace

std::string BlockSpritePath(int type) { return "Sprites/block_" + std::to_string(type); }

std::string BlockIconPath(int type) {
  switch (type) {
    case BlockType::Bomb:
    case BlockType::_25_DiamondReward:
    case BlockType::_26_RedPacketReward: return BlockSpritePath(type) + "_icon";
    default: return {};
  }
}

std::string EffectSpritePath(const std::string& kind) {
  const size_t slash = kind.find_last_of('/');
  return "Sprites/fx_" + (slash == std::string::npos ? kind : kind.substr(slash + 1));
}

Vec2 EffectSize(const std::string& kind) {
  const std::string name = EffectSpritePath(kind).substr(11);
  float boardWidth = 2 * GameSetting::GetRightBound();
  if (boardWidth <= 0) boardWidth = 11 * (kCell + 0.05f);
  if (name == "BlockDestroyEffect") return {1.2f, 1.2f};
  if (name == "BlockHitEffect") return {0.5f, 0.5f};
  if (name == "RayEffect") return {0.6f, 0.6f};
  if (name == "DestroyOneLineRayEffect" || name == "DestroyOneLineEffect") return {boardWidth, 0.6f};
  if (name == "BombAllLifeEffect") return {3.0f, 3.0f};
  if (name == "AddBallEffect") return {0.8f, 0.8f};
  if (name == "TimePropEffect") return {1.5f, 1.5f};
  if (name == "TimeClock") return {1.0f, 1.0f};
  if (name == "RocketFly") return {0.6f, 1.2f};
  if (name == "MissileBlockEffect") return {0.4f, 0.8f};
  if (name == "ShipFly") return {1.6f, 1.0f};
  if (name == "FlashBlockEffect") return {EffectManager::flashEffectLength, 0.3f};
  if (name == "PropsAppearEffect") return {1.2f, 1.2f};
  return {0.6f, 0.6f};
}

void Sync(GameObject& root) {
  Walk w = MakeWalk();
  w.Visit(root);
}

void SyncScene() {
  // The objects a walk syncs, kept while the tree stands still: every block
  // holds dozens of inactive parts (one per block type), and stepping past
  // them each frame costs more than the syncing.
  static std::vector<GameObject*> seen;
  static uint64_t seenAt = 0;
  static const engine::Scene* seenIn = nullptr;
  Walk w = MakeWalk();
  const uint64_t before = engine::TreeVersion();
  if (seenAt == before && seenIn == &engine::Scene::Current()) {
    for (GameObject* o : seen)
      if (o->activeSelf() && !o->destroyPending()) w.Sync(*o);
  } else {
    seen.clear();
    w.seen = &seen;
    std::vector<GameObject*> roots;
    for (const auto& r : engine::Scene::Current().roots()) roots.push_back(r.get());
    for (GameObject* r : roots) w.Visit(*r);
  }
  // Syncing made or switched parts: the next frame walks the tree again.
  seenAt = engine::TreeVersion() == before ? before : 0;
  seenIn = &engine::Scene::Current();
}

void GameVisuals::OnEnable() {
  if (!hook_) hook_ = engine::AddPreDrawHook(SyncScene);
}

void GameVisuals::OnDisable() {
  if (hook_) engine::RemovePreDrawHook(hook_);
  hook_ = 0;
}

}  // namespace game_visuals
