// Rich text, text layout with the fallback metrics, image fill, draw list order.
#include <array>
#include <cmath>

#include "platform/camera.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::UITest;

TEST(RichTextTest, TagsBecomeStyledSpans) {
  TextStyle base;
  base.size = 30;
  auto spans = ParseRichText("a<color=#FF0000>red<b>bold</b></color><size=50>big</size>", base);
  ASSERT_EQ(spans.size(), 4u);
  EXPECT_EQ(spans[0].text, "a");
  EXPECT_EQ(spans[1].text, "red");
  EXPECT_EQ(spans[1].style.color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(spans[2].text, "bold");
  EXPECT_TRUE(spans[2].style.bold);
  EXPECT_EQ(spans[2].style.color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(spans[3].text, "big");
  EXPECT_EQ(spans[3].style.size, 50);
  EXPECT_FALSE(spans[3].style.bold);
}

TEST(RichTextTest, MalformedOrUnknownTagsStayLiteral) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"1 < 2 > 0", "1 < 2 > 0"},
      {"<color=nope>x</color>", "<color=nope>x</color>"},
      {"<size=-3>x", "<size=-3>x"},
      {"<b>x</i>", "x</i>"},
      {"<u>x</u>", "<u>x</u>"},
      {"<color=\"#00FF00\">g</color>", "g"},
  };
  for (auto& c : cases) {
    std::string joined;
    for (auto& s : ParseRichText(c.in, {})) joined += s.text;
    EXPECT_EQ(joined, c.out) << c.in;
  }
  auto plain = ParseRichText("<b>x</b>", {}, false);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].text, "<b>x</b>");
}

TEST(Utf8Test, DecodesAndCountsWithReplacementForBrokenBytes) {
  EXPECT_EQ(Utf8Length("aé你😀"), 4u);
  EXPECT_EQ(Utf8Offset("aé你", 2), 3u);
  auto cps = DecodeUtf8("a\xC3\x28\xE4\xBD");  // truncated sequences
  ASSERT_EQ(cps.size(), 5u);
  EXPECT_EQ(cps[1], 0xFFFDu);
  EXPECT_EQ(EncodeUtf8(U"ไทย"), "ไทย");
}

TEST(TextLayoutTest, WrapsWordsCjkAndThaiClustersDeterministically) {
  FallbackFontMetrics m;
  TextLayoutSettings s;
  s.rectWidth = 10 * 0.55f * 20 + 1;  // ten Latin letters at size 20
  s.rectHeight = 500;
  TextStyle st;
  st.size = 20;
  auto lines = [&](const std::string& text) {
    std::vector<std::string> out;
    for (auto& l : LayoutText(ParseRichText(text, st), s, m).lines) {
      std::string t;
      for (auto& r : l.runs) t += r.text;
      out.push_back(t);
    }
    return out;
  };
  EXPECT_EQ(lines("hello brave new world"), (std::vector<std::string>{"hello ", "brave new ", "world"}));
  EXPECT_EQ(lines("abcdefghijklmno"), (std::vector<std::string>{"abcdefghij", "klmno"}));
  // Wide characters are one em: five fit in 111 units at size 20.
  EXPECT_EQ(lines("一二三四五六七"), (std::vector<std::string>{"一二三四五", "六七"}));
  // Korean breaks between words; a word longer than the line still breaks.
  EXPECT_EQ(lines("가나다 라마바사"), (std::vector<std::string>{"가나다 ", "라마바사"}));
  EXPECT_EQ(lines("가나다라마바사"), (std::vector<std::string>{"가나다라마", "바사"}));
  EXPECT_EQ(lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  // Thai marks stay on their base letter: สวัสดี has marks on ว and ด.
  for (auto& l : lines("สวัสดีสวัสดีสวัสดี")) {
    auto cps = DecodeUtf8(l);
    ASSERT_FALSE(cps.empty());
    EXPECT_FALSE(IsCombiningMark(cps.front())) << l;
  }
}

TEST(TextLayoutTest, AlignmentPlacesLinesInTheRect) {
  FallbackFontMetrics m;
  TextStyle st;
  st.size = 20;
  TextLayoutSettings s{-100, -50, 200, 100, TextAnchor::MiddleCenter, true, 1};
  auto r = LayoutText(ParseRichText("abcd", st), s, m);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_NEAR(r.lines[0].x, -22, 1e-4f);          // 44 wide, centred
  EXPECT_NEAR(r.lines[0].baseline, 12.5f - 19, 1e-4f);  // line of 25, ascent 19
  s.alignment = TextAnchor::LowerRight;
  r = LayoutText(ParseRichText("abcd", st), s, m);
  EXPECT_NEAR(r.lines[0].x, 100 - 44, 1e-4f);
  EXPECT_NEAR(r.lines[0].baseline, -50 + 25 - 19, 1e-4f);
}

TEST(ImageFillTest, FillPolygonsCoverTheFilledShare) {
  auto area = [](const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) a += Vec2::Cross(p[i], p[(i + 1) % p.size()]);
    return std::abs(a) / 2;
  };
  Image img;
  img.type = Image::Type::Filled;
  struct Case {
    Image::FillMethod method;
    int origin;
    bool clockwise;
    float amount;
  } cases[] = {
      {Image::FillMethod::Horizontal, 0, true, 0.3f}, {Image::FillMethod::Horizontal, 1, true, 0.7f},
      {Image::FillMethod::Vertical, 0, true, 0.5f},   {Image::FillMethod::Radial360, 0, true, 0.25f},
      {Image::FillMethod::Radial360, 2, false, 0.625f}, {Image::FillMethod::Radial360, 1, true, 0.125f},
      {Image::FillMethod::Radial360, 3, true, 0.875f},
  };
  // Radial fills sweep an angle, so only eighths (edge centre to corner) give exact shares.
  for (auto& c : cases) {
    img.fillMethod = c.method;
    img.fillOrigin = c.origin;
    img.fillClockwise = c.clockwise;
    img.fillAmount(c.amount);
    EXPECT_NEAR(area(img.FillPolygon()), c.amount, 1e-4f) << static_cast<int>(c.method) << " " << c.origin;
  }
  img.fillMethod = Image::FillMethod::Horizontal;
  img.fillOrigin = 1;
  img.fillAmount(0.25f);
  auto p = img.FillPolygon();
  EXPECT_NEAR(p[0].x, 0.75f, 1e-6f);
  img.fillAmount(0);
  EXPECT_TRUE(img.FillPolygon().empty());
  img.fillAmount(7);
  EXPECT_EQ(img.fillAmount(), 1);
  img.fillAmount(std::nanf(""));
  EXPECT_EQ(img.fillAmount(), 0);
  // Radial from the bottom, clockwise: the first quarter is the bottom-left one.
  img.fillMethod = Image::FillMethod::Radial360;
  img.fillOrigin = 0;
  img.fillAmount(0.25f);
  for (Vec2 q : img.FillPolygon()) EXPECT_LE(q.x, 0.5f + 1e-6f);
}

// A list keeps the storage of the commands it clears for the next frame's:
// a command added after a Clear starts as a new one, whatever the cleared
// command it reuses held.
TEST(DrawListTest, ACommandAddedAfterAClearStartsAsANewOne) {
  DrawList list;
  for (int i = 0; i < 3; ++i) {
    DrawCmd& cmd = list.Add();
    cmd.kind = DrawKind::Text;
    cmd.sprite = "UI/a-long-sprite-path-beyond-the-small-string-" + std::to_string(i);
    cmd.text = "a text that is longer than a small string";
    cmd.style.bold = true;
    cmd.font = "a font asset name, also long enough";
    cmd.fontPixelSize = 40;
    cmd.outline = true;
    cmd.outlineColor = {1, 0, 0, 1};
    cmd.outlinePixels = 2;
    cmd.pixelSize = {10, 20};
    cmd.vertices.assign(16, DrawVertex{{1, 2}, {0.5f, 0.5f}, {1, 1, 1, 1}});
    cmd.indices.assign(54, 3);
    cmd.clipped = true;
    cmd.clip = {1, 2, 3, 4};
    cmd.objectId = 7;
  }
  list.Clear();
  EXPECT_TRUE(list.commands.empty());
  const DrawCmd fresh;
  for (int i = 0; i < 4; ++i) {  // the three kept, then one made anew
    DrawCmd& cmd = list.Add();
    EXPECT_EQ(cmd.kind, fresh.kind);
    EXPECT_TRUE(cmd.sprite.empty() && cmd.text.empty() && cmd.font.empty());
    EXPECT_EQ(cmd.style, fresh.style);
    EXPECT_EQ(cmd.fontPixelSize, 0);
    EXPECT_FALSE(cmd.outline);
    EXPECT_EQ(cmd.outlineColor.r, fresh.outlineColor.r);
    EXPECT_EQ(cmd.outlinePixels, 0);
    EXPECT_EQ(cmd.pixelSize.x, 0);
    EXPECT_TRUE(cmd.vertices.empty() && cmd.indices.empty());
    EXPECT_FALSE(cmd.clipped);
    EXPECT_EQ(cmd.clip.width, 0);
    EXPECT_EQ(cmd.objectId, 0);
  }
  EXPECT_EQ(list.commands.size(), 4u);
}

// A textured quad grows by its outline border first, then its right edge
// moves out so the grown quad is as wide as the texture, along the run's own
// direction (a rotated label stretches along its rotation).
TEST(TexturedQuadTest, GrowsThenStretchesToTheTextureWidthAlongTheRun) {
  auto quad = [](Vec2 origin, Vec2 along, Vec2 across, float w, float h) {
    DrawCmd cmd;
    cmd.kind = DrawKind::Text;
    for (Vec2 p : {origin, origin + across * h, origin + along * w + across * h, origin + along * w})
      cmd.vertices.push_back({p, {}, {1, 1, 1, 1}});
    return cmd;
  };
  struct Case {
    const char* what;
    DrawCmd cmd;
    Vec2 grow;
    float textureWidth;
    std::array<Vec2, 4> corners;  // bottom-left, top-left, top-right, bottom-right
  } cases[] = {
      {"as laid out", quad({10, 5}, {1, 0}, {0, 1}, 100, 20), {}, 0, {{{10, 5}, {10, 25}, {110, 25}, {110, 5}}}},
      {"outline border", quad({10, 5}, {1, 0}, {0, 1}, 100, 20), {2, 3}, 0, {{{8, 2}, {8, 28}, {112, 28}, {112, 2}}}},
      {"wider texture", quad({10, 5}, {1, 0}, {0, 1}, 100, 20), {}, 104, {{{10, 5}, {10, 25}, {114, 25}, {114, 5}}}},
      {"narrower texture", quad({10, 5}, {1, 0}, {0, 1}, 100, 20), {}, 90, {{{10, 5}, {10, 25}, {100, 25}, {100, 5}}}},
      // The outline texture is the run plus its border on both sides.
      {"border and texture", quad({10, 5}, {1, 0}, {0, 1}, 100, 20), {2, 2}, 110, {{{8, 3}, {8, 27}, {118, 27}, {118, 3}}}},
      {"run going up", quad({50, 50}, {0, 1}, {-1, 0}, 40, 10), {1, 1}, 50, {{{51, 49}, {39, 49}, {39, 99}, {51, 99}}}},
  };
  for (const Case& c : cases) {
    const std::array<Vec2, 4> got = TexturedQuad(c.cmd, c.grow, c.textureWidth);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(got[i].x, c.corners[i].x, 1e-4f) << c.what << ", corner " << i;
      EXPECT_NEAR(got[i].y, c.corners[i].y, 1e-4f) << c.what << ", corner " << i;
    }
  }
}

// The world's sprites are found again whenever the tree changes between two
// frames: objects switched off and on, made, moved among their siblings or
// destroyed, and renderers disabled, all show in the very next frame.
TEST_F(UITest, DrawListFollowsEveryChangeOfTheWorldTree) {
  GameObject::Create("cam")->AddComponent<Camera>();
  GameObject* board = GameObject::Create("board");
  auto sprite = [&](const char* name) {
    GameObject* o = GameObject::Create(name, board);
    auto* r = o->AddComponent<SpriteRenderer>();
    r->sprite = std::string("Sprites/") + name;
    r->size = {1, 1};
    return o;
  };
  GameObject* a = sprite("a");
  GameObject* b = sprite("b");
  DrawList dl;
  auto drawn = [&] {
    BuildDrawList(dl);
    std::string out;
    for (const DrawCmd& c : dl.commands) out += c.sprite.substr(8);
    return out;
  };
  EXPECT_EQ(drawn(), "ab");
  EXPECT_EQ(drawn(), "ab");  // nothing changed
  a->SetActive(false);
  EXPECT_EQ(drawn(), "b");
  a->SetActive(true);
  EXPECT_EQ(drawn(), "ab");
  board->SetActive(false);
  EXPECT_EQ(drawn(), "");
  board->SetActive(true);
  GameObject* c = sprite("c");
  EXPECT_EQ(drawn(), "abc");
  c->SetSiblingIndex(0);
  EXPECT_EQ(drawn(), "cab");
  b->GetComponent<SpriteRenderer>()->enabled(false);
  EXPECT_EQ(drawn(), "ca");
  b->GetComponent<SpriteRenderer>()->enabled(true);
  DestroyImmediate(a);
  EXPECT_EQ(drawn(), "cb");
  GameObject::Create("empty", c);  // a part with nothing to draw yet...
  c->children()[0]->AddComponent<SpriteRenderer>()->sprite = "Sprites/d";  // ...then something
  EXPECT_EQ(drawn(), "cdb");
}

TEST_F(UITest, DrawListOrdersWorldThenCanvasesAndCarriesClipsAndFades) {
  GameObject* camGo = GameObject::Create("cam");
  camGo->AddComponent<Camera>();
  GameObject* ball = GameObject::Create("ball");
  auto* sr = ball->AddComponent<SpriteRenderer>();
  sr->sprite = "Sprites/ball";
  sr->size = {1, 1};
  GameObject* top = MakeCanvas("top", 50, 0);
  auto* over = Widget("over", top, {0, 0}, {100, 100});
  auto* under = Widget("under", root, {0, 0}, {100, 100});
  under->sprite = "UI/panel";
  GameObject* view = CreateUIObject("view", root);
  view->GetComponent<RectTransform>()->sizeDelta({200, 200});
  view->AddComponent<RectMask2D>();
  view->AddComponent<CanvasGroup>()->alpha = 0.5f;
  auto* label = Widget<Text>("label", view, {0, 0}, {200, 50});
  label->text("hi <color=#00FF00>there</color>");
  label->fontSize = 20;

  DrawList dl;
  BuildDrawList(dl);
  ASSERT_EQ(dl.commands.size(), 5u);
  EXPECT_EQ(dl.commands[0].sprite, "Sprites/ball");
  EXPECT_NEAR(dl.commands[0].pixelSize.x, 1920 / (9.6f * 2), 1e-2f);  // 1 world unit in pixels
  EXPECT_EQ(dl.commands[1].objectId, under->gameObject()->GetInstanceID());
  EXPECT_EQ(dl.commands[1].kind, DrawKind::Sprite);
  EXPECT_EQ(dl.commands[2].kind, DrawKind::Text);
  EXPECT_EQ(dl.commands[2].text, "hi ");
  EXPECT_TRUE(dl.commands[2].clipped);
  EXPECT_NEAR(dl.commands[2].clip.width, 200, 1e-3f);
  EXPECT_NEAR(dl.commands[2].vertices[0].color.a, 0.5f, 1e-6f);
  EXPECT_EQ(dl.commands[3].text, "there");
  EXPECT_EQ(dl.commands[3].vertices[0].color.g, 1);
  EXPECT_NEAR(dl.commands[3].fontPixelSize, 20, 1e-3f);
  EXPECT_EQ(dl.commands[4].objectId, over->gameObject()->GetInstanceID());
  EXPECT_FALSE(dl.commands[4].clipped);

  // Fading the text fades its tagged runs too, without a relayout.
  label->color.a = 0.5f;
  BuildDrawList(dl);
  EXPECT_NEAR(dl.commands[2].vertices[0].color.a, 0.25f, 1e-6f);
  EXPECT_NEAR(dl.commands[3].vertices[0].color.a, 0.25f, 1e-6f);
  EXPECT_EQ(dl.commands[3].vertices[0].color.g, 1);

  // Half-size screen: the text rasterises at half size.
  Screen::SetSize(540, 960);
  BuildDrawList(dl);
  EXPECT_NEAR(dl.commands[2].fontPixelSize, 10, 1e-3f);
}

TEST_F(UITest, BestFitShrinksAnOverflowingTextToTheLargestSizeThatFits) {
  // Fallback metrics: 0.55 em a letter, lines 1.25 em tall.
  struct Case {
    Vec2 rect;
    bool bestFit;
    float size;
  };
  const std::vector<Case> cases = {
      {{200, 50}, false, 60},  // overflowing, left as it is
      {{200, 50}, true, 36},   // 10 letters x 0.55 x 36 = 198 <= 200; 37 would not fit
      {{400, 50}, true, 40},   // now the height decides: 1.25 x 40 = 50
      {{400, 200}, true, 60},  // fits already
      {{20, 50}, true, 12},    // nothing fits: the minimum
  };
  for (const Case& c : cases) {
    auto* label = Widget<Text>("label", root, {0, 0}, c.rect);
    label->horizontalOverflow = Text::Wrap::Overflow;
    label->text("abcdefghij");
    label->fontSize = 60;
    label->bestFit = c.bestFit;
    label->bestFitMinSize = 12;
    label->font = "cn";
    Canvas::ForceUpdateCanvases();
    const TextLayoutResult& r = label->layout();
    ASSERT_EQ(r.lines.size(), 1u);
    ASSERT_FALSE(r.lines[0].runs.empty());
    EXPECT_EQ(r.lines[0].runs[0].style.size, c.size) << c.rect.x << "x" << c.rect.y;
    DrawList dl;
    BuildDrawList(dl);
    ASSERT_FALSE(dl.commands.empty());
    EXPECT_EQ(dl.commands.back().font, "cn");  // the renderer picks the face by it
    EXPECT_NEAR(dl.commands.back().fontPixelSize, c.size, 1e-3f);
    Destroy(label->gameObject());
    Engine::Instance().Step(1.0 / 60);
  }
}
