#include "screens/game_visuals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "game/ball.h"
#include "game/ball_manager.h"
#include "game/block_type.h"
#include "game/draw_ray.h"
#include "game/effect_manager.h"
#include "game/score_manager.h"
#include "platform/camera.h"
#include "platform/resources.h"
#include "platform/ui/draw_list.h"
#include "screens/ball_skins.h"
#include "tests/game/board_fixture.h"

namespace {

using board_test::BoardTest;
using T = BlockType;

bool SpriteExists(const std::string& path) {
  return std::filesystem::is_regular_file(std::filesystem::path(BV_ASSETS_DIR) / (path + ".svg"));
}

class GameVisualsTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<engine::Camera>();
    cam->transform().localPosition({0, 0, -10});
  }
  void TearDown() override {
    DrawRay::instance().HideLine();
    BoardTest::TearDown();
  }

  // The world commands of the frame, after the visuals caught up.
  std::vector<engine::DrawCmd> Frame() {
    game_visuals::SyncScene();
    engine::DrawList list;
    engine::BuildDrawList(list);
    return list.commands;
  }
  static std::vector<const engine::DrawCmd*> With(const std::vector<engine::DrawCmd>& cmds, const std::string& sprite) {
    std::vector<const engine::DrawCmd*> out;
    for (const auto& c : cmds)
      if (c.sprite == sprite) out.push_back(&c);
    return out;
  }
  static float Width(const engine::DrawCmd& c) { return c.vertices[3].pos.x - c.vertices[0].pos.x; }
};

TEST_F(GameVisualsTest, BlocksShowTheirTypeTintedByLifeWithOutlinedDigits) {
  Put(4, 2, T::_1_Normal, 75);
  Put(4, 3, T::_1_Normal, 5);
  Put(5, 0, T::Block2x1, 30);
  Draw();
  auto cmds = Frame();
  auto normals = With(cmds, "Sprites/block_1");
  ASSERT_EQ(normals.size(), 2u);
  std::vector<engine::Color> tints{normals[0]->vertices[0].color, normals[1]->vertices[0].color};
  EXPECT_NE(std::find(tints.begin(), tints.end(), Block::GetColor(T::_1_Normal, 75)), tints.end());
  EXPECT_NE(std::find(tints.begin(), tints.end(), Block::GetColor(T::_1_Normal, 5)), tints.end());
  // "75": a 7 and a 5 over the red block, white on the block's own outline colour.
  auto sevenOutline = With(cmds, "Sprites/digit_7_outline");
  ASSERT_EQ(sevenOutline.size(), 1u);
  engine::Color red;
  ASSERT_TRUE(engine::Color::FromHex("#c90d31", red));
  EXPECT_EQ(sevenOutline[0]->vertices[0].color, red);
  ASSERT_EQ(With(cmds, "Sprites/digit_7").size(), 1u);
  EXPECT_EQ(With(cmds, "Sprites/digit_7")[0]->vertices[0].color, (engine::Color{1, 1, 1, 1}));
  EXPECT_EQ(With(cmds, "Sprites/digit_5").size(), 2u);  // 75 and 5
  // The two-cell block is one sprite about two cells wide.
  auto wide = With(cmds, "Sprites/block_201");
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_GT(Width(*wide[0]), 1.9f * Width(*normals[0]));
  EXPECT_LT(Width(*wide[0]), 2.3f * Width(*normals[0]));
  // Digits are drawn above every block body.
  size_t lastBody = 0, firstDigit = cmds.size();
  for (size_t i = 0; i < cmds.size(); ++i) {
    if (cmds[i].sprite.rfind("Sprites/block_", 0) == 0) lastBody = i;
    if (cmds[i].sprite.rfind("Sprites/digit_", 0) == 0) firstDigit = std::min(firstDigit, i);
  }
  EXPECT_LT(lastBody, firstDigit);
}

TEST_F(GameVisualsTest, DigitsAndTintFollowHitsAndDestroyedBlocksVanish) {
  Put(4, 2, T::_1_Normal, 10);
  Put(4, 5, T::_1_Normal, 1);
  Draw();
  Frame();
  View(4, 2)->OnTriggerBall(board_test::FakeBall(1), {0, 1});
  View(4, 5)->OnTriggerBall(board_test::FakeBall(1), {0, 1});
  auto cmds = Frame();
  // 10 became 9: one digit, the old "1" and "0" objects are not drawn any more.
  EXPECT_EQ(With(cmds, "Sprites/digit_9").size(), 1u);
  EXPECT_TRUE(With(cmds, "Sprites/digit_0").empty());
  EXPECT_TRUE(With(cmds, "Sprites/digit_1").empty());
  auto bodies = With(cmds, "Sprites/block_1");
  ASSERT_EQ(bodies.size(), 1u);  // the destroyed one is hidden
  EXPECT_EQ(bodies[0]->vertices[0].color, Block::GetColor(T::_1_Normal, 9));
}

TEST_F(GameVisualsTest, SpecialTypesUseTheirOwnArt) {
  Put(3, 1, T::Bomb, 4);
  Put(3, 3, T::_25_DiamondReward, 4);
  Put(3, 5, T::_7_HorizontalRay);
  Put(3, 7, T::ShiZiRotateWood);
  Put(3, 9, T::_16_Odd, 4);
  Draw();
  auto cmds = Frame();
  // The bomb's body is transparent by design; its icon and number show.
  EXPECT_TRUE(With(cmds, "Sprites/block_14").empty());
  EXPECT_EQ(With(cmds, "Sprites/block_14_icon").size(), 1u);
  EXPECT_EQ(With(cmds, "Sprites/digit_4").size(), 3u);  // bomb, diamond, odd block
  EXPECT_EQ(With(cmds, "Sprites/block_25").size(), 1u);
  EXPECT_EQ(With(cmds, "Sprites/block_25_icon").size(), 1u);
  EXPECT_EQ(With(cmds, "Sprites/block_7").size(), 1u);
  EXPECT_EQ(With(cmds, "Sprites/block_51").size(), 1u);
  // The odd block carries both mask halves.
  EXPECT_EQ(With(cmds, "Sprites/block_mask_left").size(), 1u);
  EXPECT_EQ(With(cmds, "Sprites/block_mask_right").size(), 1u);
  for (const auto& c : cmds)
    if (c.kind == engine::DrawKind::Sprite) EXPECT_TRUE(SpriteExists(c.sprite)) << c.sprite;
}

// A block's number stays whole and clear of its icon, however many digits it
// has: under the pick-ups' icons, and on the bomb's round body (the circle of
// its art) without crossing the bomb's edge.
TEST_F(GameVisualsTest, ABlocksNumberStaysClearOfItsIcon) {
  struct Box {
    float x0, y0, x1, y1;
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool Inside(const Box& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
    bool HasCentreIn(const Box& o) const {
      const float x = (x0 + x1) / 2, y = (y0 + y1) / 2;
      return x > o.x0 && x < o.x1 && y > o.y0 && y < o.y1;
    }
  };
  auto BoxOf = [](const engine::DrawCmd& c) {
    Box b{c.vertices[0].pos.x, c.vertices[0].pos.y, c.vertices[0].pos.x, c.vertices[0].pos.y};
    for (const auto& v : c.vertices) {
      b.x0 = std::min(b.x0, v.pos.x), b.x1 = std::max(b.x1, v.pos.x);
      b.y0 = std::min(b.y0, v.pos.y), b.y1 = std::max(b.y1, v.pos.y);
    }
    return b;
  };
  // The bomb's body in its art (a 100 x 100 picture): the first circle.
  std::ifstream art(std::filesystem::path(BV_ASSETS_DIR) / "Sprites/block_14_icon.svg");
  const std::string svg((std::istreambuf_iterator<char>(art)), std::istreambuf_iterator<char>());
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, std::regex(R"re(<circle cx="([0-9.]+)" cy="([0-9.]+)" r="([0-9.]+)")re")));
  const float cx = std::stof(m[1]) / 100, cy = std::stof(m[2]) / 100, r = std::stof(m[3]) / 100;
  const int types[] = {T::Bomb, T::_25_DiamondReward, T::_26_RedPacketReward};
  const int lives[] = {4, 88, 888};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Put(1 + 2 * i, 1 + 3 * j, types[i], lives[j]);
  Draw();
  auto cmds = Frame();
  std::vector<Box> digits;
  for (const auto& c : cmds)
    if (c.sprite.rfind("Sprites/digit_", 0) == 0 && c.sprite.find("_outline") != std::string::npos)
      digits.push_back(BoxOf(c));
  for (int i = 0; i < 3; ++i) {
    const int type = types[i];
    auto icons = With(cmds, game_visuals::BlockIconPath(type));
    ASSERT_EQ(icons.size(), 3u);
    auto bodies = With(cmds, game_visuals::BlockSpritePath(type));
    for (const auto* iconCmd : icons) {
      const Box icon = BoxOf(*iconCmd);
      // The block's cell: its body, or for the bomb (no body) the icon's 0.8 of a cell grown back.
      Box cell;
      if (type == T::Bomb) {
        const float grow = (icon.x1 - icon.x0) * (1 / 0.8f - 1) / 2;
        cell = {icon.x0 - grow, icon.y0 - grow, icon.x1 + grow, icon.y1 + grow};
      } else {
        auto body = std::find_if(bodies.begin(), bodies.end(), [&](const auto* b) { return icon.HasCentreIn(BoxOf(*b)); });
        ASSERT_NE(body, bodies.end());
        cell = BoxOf(**body);
      }
      std::vector<Box> mine;
      for (const Box& d : digits)
        if (d.HasCentreIn(cell)) mine.push_back(d);
      SCOPED_TRACE("type " + std::to_string(type) + ", " + std::to_string(mine.size()) + " digits");
      ASSERT_FALSE(mine.empty());
      // Readable: up to two digits stand at least 0.3 of the cell (a plain
      // block's stand 0.44).
      if (mine.size() < 3) EXPECT_GE(mine[0].y1 - mine[0].y0, 0.3f * (cell.y1 - cell.y0));
      for (const Box& d : mine) {
        EXPECT_TRUE(d.Inside(cell));
        if (type == T::Bomb) {
          const float side = icon.x1 - icon.x0;
          const float ox = icon.x0 + cx * side, oy = icon.y1 - cy * side;
          for (float x : {d.x0, d.x1})
            for (float y : {d.y0, d.y1}) EXPECT_LT(std::hypot(x - ox, y - oy), r * side) << x << "," << y;
        } else {
          EXPECT_FALSE(d.Overlaps(icon)) << "digit " << d.y0 << ".." << d.y1 << " under the icon " << icon.y0
                                         << ".." << icon.y1;
        }
      }
      if (type != T::Bomb) EXPECT_TRUE(icon.Inside(cell));
    }
  }
}

// An open mask's shutters stay inside their cell; a closed one covers it.
TEST_F(GameVisualsTest, MaskShuttersStayInsideTheirCell) {
  Put(3, 5, T::_16_Odd, 4);
  Draw();
  Frames(0.5);  // the opening slide has ended
  auto extentX = [](const engine::DrawCmd& c) {
    return std::pair{c.vertices[0].pos.x, c.vertices[3].pos.x};
  };
  auto cmds = Frame();
  auto body = With(cmds, "Sprites/block_16");
  auto left = With(cmds, "Sprites/block_mask_left");
  auto right = With(cmds, "Sprites/block_mask_right");
  ASSERT_EQ(body.size(), 1u);
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  const auto [bodyMin, bodyMax] = extentX(*body[0]);
  const float cell = bodyMax - bodyMin;
  auto [lMin, lMax] = extentX(*left[0]);
  auto [rMin, rMax] = extentX(*right[0]);
  EXPECT_NEAR(lMin, bodyMin, 0.5f);
  EXPECT_NEAR(rMax, bodyMax, 0.5f);
  EXPECT_LT(lMax - lMin, 0.3f * cell);  // narrow: the block is open to hits
  EXPECT_LT(rMax - rMin, 0.3f * cell);
  View(3, 5)->mask->ShowMask();
  Frames(0.5);
  cmds = Frame();
  std::tie(lMin, lMax) = extentX(*With(cmds, "Sprites/block_mask_left")[0]);
  std::tie(rMin, rMax) = extentX(*With(cmds, "Sprites/block_mask_right")[0]);
  EXPECT_NEAR(lMin, bodyMin, 0.5f);
  EXPECT_NEAR(lMax, rMin, 0.5f);  // the halves meet in the middle
  EXPECT_NEAR(rMax, bodyMax, 0.5f);
}

TEST_F(GameVisualsTest, BallsAimDotsAndEffectsAreDrawn) {
  engine::GameObject* obj = engine::GameObject::Create("Ball");
  Ball* ball = obj->AddComponent<Ball>();
  ball->SetImage(3);
  DrawRay::instance().DrawALine({0, -6}, {0, -3});
  engine::GameObject* fx = engine::GameObject::Create("fx");
  fx->AddComponent<EffectVisual>()->kind = "Prefabs/Effects/BombAllLifeEffect";
  auto cmds = Frame();
  EXPECT_EQ(With(cmds, "Sprites/ball_3").size(), 1u);
  EXPECT_EQ(With(cmds, "Sprites/aim_dot").size(), static_cast<size_t>(DrawRay::DotCount(3)));
  EXPECT_EQ(With(cmds, "Sprites/fx_BombAllLifeEffect").size(), 1u);
  // A skin the catalogue does not have falls back to the first one.
  ball->SetImage(999);
  cmds = Frame();
  EXPECT_EQ(With(cmds, "Sprites/ball_1").size(), 1u);
  DrawRay::instance().HideLine();
  EXPECT_TRUE(With(Frame(), "Sprites/aim_dot").empty());
}

// Every id the board can show, every effect the effect manager spawns and
// every digit has its sprite; the shop needs at least 15 skins.
TEST(GameArt, EveryDrawnThingHasItsSprite) {
  for (int type = 1; type <= T::Block10x1; ++type) {
    if (!T::IsDefined(type)) continue;
    EXPECT_TRUE(SpriteExists(game_visuals::BlockSpritePath(type))) << type;
    const std::string icon = game_visuals::BlockIconPath(type);
    if (!icon.empty()) EXPECT_TRUE(SpriteExists(icon)) << icon;
  }
  for (char d = '0'; d <= '9'; ++d) {
    EXPECT_TRUE(SpriteExists(game_visuals::DigitPath(d)));
    EXPECT_TRUE(SpriteExists(game_visuals::DigitOutlinePath(d)));
  }
  EffectManager effects;
  for (const std::string* kind :
       {&effects.blockDestroyEffect, &effects.rayEffect, &effects.addBallEffect, &effects.timePropEffect,
        &effects.bombAllLifeEffect, &effects.destroyOneLineRayEffect, &effects.destroyOneLineEffect,
        &effects.rocketFlyObj, &effects.shipFlyObj, &effects.timeClockObj, &effects.diamondRewardObj,
        &effects.redPacketRewardObj, &effects.propsAppearEffect, &effects.flashBlockEffect,
        &effects.missileBlockEffect, &effects.blockHitEffect})
    EXPECT_TRUE(SpriteExists(game_visuals::EffectSpritePath(*kind))) << *kind;
  for (const char* s : {"Sprites/block_mask_left", "Sprites/block_mask_right", "Sprites/block_gift",
                        "Sprites/block_tips", "Sprites/aim_dot", "Sprites/ghost_ball"})
    EXPECT_TRUE(SpriteExists(s)) << s;
  engine::Resources::SetRoot(BV_ASSETS_DIR);
  ball_skins::Rescan();
  EXPECT_GE(ball_skins::Count(), 15);
  EXPECT_EQ(ball_skins::SpritePath(0), "Sprites/ball_1");
  EXPECT_EQ(ball_skins::SpritePath(15), "Sprites/ball_15");
}

}  // namespace

namespace {

TEST_F(GameVisualsTest, BallCounterShowsItsCountWhereItStandsAndHidesWithIt) {
  engine::GameObject* counter = engine::GameObject::Create("ballCountText");
  auto* text = counter->AddComponent<BallCountText>();
  text->text = "x12";
  counter->transform().position({1.5f, -3.0f, 0});
  auto cmds = Frame();
  auto x = With(cmds, "Sprites/digit_x");
  auto one = With(cmds, "Sprites/digit_1");
  auto two = With(cmds, "Sprites/digit_2");
  ASSERT_EQ(x.size(), 1u);
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(two.size(), 1u);
  ASSERT_EQ(With(cmds, "Sprites/digit_x_outline").size(), 1u);
  // Read left to right, centred on the counter.
  const auto centre = [](const engine::DrawCmd* c) { return (c->vertices[0].pos.x + c->vertices[2].pos.x) / 2; };
  EXPECT_LT(centre(x[0]), centre(one[0]));
  EXPECT_LT(centre(one[0]), centre(two[0]));
  EXPECT_NEAR(centre(one[0]), engine::Camera::main()->WorldToScreenPoint({1.5f, -3.0f, 0}).x, 0.01f);

  text->text = "x7";  // fewer glyphs: the spare ones go
  cmds = Frame();
  EXPECT_EQ(With(cmds, "Sprites/digit_7").size(), 1u);
  EXPECT_TRUE(With(cmds, "Sprites/digit_1").empty());

  counter->SetActive(false);  // hidden while the volley flies
  cmds = Frame();
  EXPECT_TRUE(With(cmds, "Sprites/digit_x").empty());
}

}  // namespace

namespace {

float CentreX(const engine::DrawCmd& c) { return (c.vertices[0].pos.x + c.vertices[2].pos.x) / 2; }
float CentreY(const engine::DrawCmd& c) { return (c.vertices[0].pos.y + c.vertices[2].pos.y) / 2; }
float Length(const engine::DrawCmd& c) { return engine::Vec2::Distance(c.vertices[1].pos, c.vertices[2].pos); }

// A score floats in its own colour; a diamond gain reads "+n".
TEST_F(GameVisualsTest, ScorePopUpsShowTheirPointsInTheirColour) {
  struct Case {
    ScoreEffectType type;
    int score;
    std::vector<std::string> glyphs;  // left to right
    engine::Color colour;
  };
  const Case cases[] = {
      {ScoreEffectType::Score, 40, {"Sprites/digit_4", "Sprites/digit_0"}, ScoreText::kScoreColor},
      {ScoreEffectType::Score, 120, {"Sprites/digit_1", "Sprites/digit_2", "Sprites/digit_0"}, ScoreText::kScoreColor},
      {ScoreEffectType::DiamondReward, 2, {"Sprites/digit_plus", "Sprites/digit_2"}, ScoreText::kDiamondColor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    engine::GameObject* obj = engine::GameObject::Create("ScoreText");
    auto* text = obj->AddComponent<ScoreText>();
    text->SetScore(c.type, c.score);
    obj->transform().position({-2.0f, 1.0f, 0});
    auto cmds = Frame();
    float lastX = -1e9f;
    for (const std::string& glyph : c.glyphs) {
      auto fills = With(cmds, glyph);
      ASSERT_FALSE(fills.empty()) << glyph;
      const engine::DrawCmd* fill = fills.back();  // "120" has its 0 last
      for (const auto& v : fill->vertices) {
        EXPECT_FLOAT_EQ(v.color.r, c.colour.r);
        EXPECT_FLOAT_EQ(v.color.b, c.colour.b);
      }
      EXPECT_EQ(With(cmds, glyph + "_outline").size(), fills.size());
      EXPECT_GT(CentreX(*fill), lastX);
      lastX = CentreX(*fill);
    }
    // Over the effects, where the points were scored.
    const engine::DrawCmd* first = With(cmds, c.glyphs.front()).front();
    EXPECT_NEAR(CentreY(*first), engine::Camera::main()->WorldToScreenPoint({-2.0f, 1.0f, 0}).y, 0.5f);
    // Fading out, its outline goes with it; faded, nothing is left.
    text->color.a = 0.5f;
    cmds = Frame();
    for (const std::string& glyph : {c.glyphs.front(), c.glyphs.front() + "_outline"})
      EXPECT_FLOAT_EQ(With(cmds, glyph).front()->vertices[0].color.a, 0.5f) << glyph;
    text->color.a = 0;
    cmds = Frame();
    EXPECT_TRUE(With(cmds, c.glyphs.front() + "_outline").empty());
    engine::DestroyImmediate(obj);
  }
}

// A flying ball draws a streak through where it just was, fading away from
// it; a ball put somewhere else starts without one.
TEST_F(GameVisualsTest, FlyingBallsLeaveAFadingTrail) {
  engine::GameObject* obj = engine::GameObject::Create("Ball");
  obj->AddComponent<Ball>()->SetImage(1);
  auto trail = [&](const std::vector<engine::DrawCmd>& cmds) { return With(cmds, game_visuals::kBallTrailSprite); };
  EXPECT_TRUE(trail(Frame()).empty());  // at rest: nothing behind it
  for (int i = 1; i <= 8; ++i) {
    obj->transform().position({0.2f * i, 0, 0});
    Frame();
  }
  auto cmds = Frame();  // resting one frame: the newest segment is empty
  obj->transform().position({1.8f, 0, 0});
  cmds = Frame();
  auto segs = trail(cmds);
  ASSERT_EQ(segs.size(), static_cast<size_t>(game_visuals::kBallTrailSegments - 1));
  const float ballX = engine::Camera::main()->WorldToScreenPoint({1.8f, 0, 0}).x;
  float lastAlpha = 2, lastWidth = 1e9f;
  for (const engine::DrawCmd* s : segs) {
    EXPECT_LT(CentreX(*s), ballX);  // behind the ball
    EXPECT_LT(s->vertices[0].color.a, lastAlpha);
    const float width = engine::Vec2::Distance(s->vertices[0].pos, s->vertices[1].pos);
    EXPECT_LT(width, lastWidth);
    lastAlpha = s->vertices[0].color.a;
    lastWidth = width;
  }
  obj->transform().position({-3.0f, -4.0f, 0});  // sent home
  EXPECT_TRUE(trail(Frame()).empty());
}

// A ray is a beam from where it was fired to its moving head, not a dot; it
// fades once the head has gone.
TEST_F(GameVisualsTest, RaysDrawABeamFromTheirSourceToTheirHead) {
  engine::GameObject* host = engine::GameObject::Create("effects");
  EffectManager* effects = host->AddComponent<EffectManager>();
  effects->ShowRayEffect(2, {0, 1});  // a row: two beams, left and right
  Frames(0.1);
  auto cmds = Frame();
  auto beams = With(cmds, game_visuals::kRayBeamSprite);
  ASSERT_EQ(beams.size(), 2u);
  const engine::Vec2 source = engine::Camera::main()->WorldToScreenPoint({0, 1, 0}).xy();
  auto heads = With(cmds, "Sprites/fx_RayEffect");
  ASSERT_EQ(heads.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const engine::Vec2 head{CentreX(*heads[i]), CentreY(*heads[i])};
    EXPECT_GT(std::abs(head.x - source.x), 1.0f);
    EXPECT_NEAR(CentreY(*beams[i]), source.y, 0.5f);  // along the row
    EXPECT_NEAR(Length(*beams[i]), engine::Vec2::Distance(source, head), 1.0f);
    EXPECT_FLOAT_EQ(beams[i]->vertices[0].color.a, 1.0f);
  }
  const float early = Length(*beams[0]);
  Frames(0.3);
  EXPECT_GT(Length(*With(Frame(), game_visuals::kRayBeamSprite)[0]), early + 1);  // it reaches on
  Frames(effects->rayDuration + 0.5);
  EXPECT_TRUE(With(Frame(), game_visuals::kRayBeamSprite).empty());  // faded
}

}  // namespace
