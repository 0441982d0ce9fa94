// Object templates: building trees, component properties, references,
// controller bindings before Awake, and clean failure on bad templates.
#include "platform/templates.h"

#include "platform/resources.h"
#include "platform/ui/sample_window.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::UITest;

namespace {

// Records what it could see of its bound fields when it woke.
class ShopCtrl : public TemplateController {
 public:
  // The pointers are filled from the template's "bind" entries and stay null when there is no
  // entry or the binding fails.
  Button* buyBtn = nullptr;
  Text* price = nullptr;
  GameObject* badge = nullptr;
  Button* missingOptional = nullptr;
  std::vector<Image*> stars;
  bool boundBeforeAwake = false;
  int tier = 0;
  // Ties the names used in the template to the fields. The type of the field decides what is
  // looked up at the path: a component, the object itself, or for a vector one component per
  // listed path.
  void BindFields() override {
    Bind("buyBtn", buyBtn);
    Bind("price", price);
    Bind("badge", badge);
    Bind("missingOptional", missingOptional);
    Bind("stars", stars);
  }
  // Reads the bound fields inside Awake, so the flag is true only if binding came before waking.
  void Awake() override { boundBeforeAwake = buyBtn && price && stars.size() == 3; }
};

// Paths in "bind" and "targetGraphic" start at the template's root, not at the node that holds
// them, which is why the Buy button names its own image as "Panel/Buy". "missingOptional" is left
// out of the bindings on purpose.
const char* kShop = R"({
  "name": "ShopWindow",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
  "components": [
    {"type": "Canvas", "sortingLayer": 40},
    {"type": "ShopCtrl", "tier": 3, "bind": {
      "buyBtn": "Panel/Buy", "price": "Panel/Buy/Label", "badge": "Panel/Badge",
      "stars": ["Panel/Stars/S1", "Panel/Stars/S2", "Panel/Stars/S3"]}}
  ],
  "children": [
    {"name": "Panel", "rect": {"size": [800, 600], "pos": [0, 100]},
     "components": [{"type": "Image", "color": "#20304080", "sprite": "UI/panel"}],
     "children": [
       {"name": "Buy", "rect": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0], "pos": [0, 40], "size": [300, 100]},
        "components": [{"type": "Image", "color": [1, 0.5, 0]}, {"type": "Button", "targetGraphic": "Panel/Buy", "pressedScale": 0.9}],
        "children": [{"name": "Label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                      "components": [{"type": "Text", "text": "<b>99</b>", "fontSize": 48, "alignment": "MiddleCenter", "raycastTarget": false}]}]},
       {"name": "Badge", "active": false, "rect": {}},
       {"name": "Stars", "rect": {}, "children": [
         {"name": "S1", "rect": {}, "components": [{"type": "Image", "imageType": "Filled", "fillMethod": "Radial360", "fillAmount": 0.5}]},
         {"name": "S2", "rect": {}, "components": [{"type": "Image"}]},
         {"name": "S3", "rect": {}, "components": [{"type": "Image", "enabled": false}]}]}
     ]}
  ]
})";

class TemplateFilesTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    // The reader takes the component's own properties, here "tier". The "bind" entry is not read
    // here; it goes through BindFields.
    Templates::RegisterComponent<ShopCtrl>("ShopCtrl", [](ShopCtrl& c, PropertyReader& r) { r.Get("tier", c.tier); });
    // Tests reuse the same paths with other texts, so a template cached earlier must not answer
    // for a new one.
    Templates::ClearCache();
  }
  void TearDown() override {
    Resources::ClearOverrides();
    Templates::ClearCache();
    UITest::TearDown();
  }
};

}  // namespace

TEST_F(TemplateFilesTest, BuildsTheTreeWithPropertiesReferencesAndBindings) {
  // Puts the text in place under a resource path, so Instantiate finds it as it would a template
  // file.
  ASSERT_TRUE(Resources::Override("UI/ShopWindow", kShop));
  GameObject* win = Templates::Instantiate("UI/ShopWindow", root);
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->name(), "ShopWindow");
  EXPECT_EQ(win->parent(), root);
  EXPECT_EQ(win->GetComponent<Canvas>()->sortingLayer, 40);

  auto* ctrl = win->GetComponent<ShopCtrl>();
  ASSERT_NE(ctrl, nullptr);
  EXPECT_TRUE(ctrl->boundBeforeAwake);
  EXPECT_EQ(ctrl->tier, 3);
  // Compares pointers: the binding must reach the very component in the new tree.
  EXPECT_EQ(ctrl->buyBtn, win->Find("Panel/Buy")->GetComponent<Button>());
  EXPECT_EQ(ctrl->price->text(), "<b>99</b>");
  EXPECT_EQ(ctrl->price->alignment, TextAnchor::MiddleCenter);
  EXPECT_FALSE(ctrl->price->raycastTarget);
  EXPECT_EQ(ctrl->badge, win->Find("Panel/Badge"));
  EXPECT_FALSE(ctrl->badge->activeSelf());
  EXPECT_EQ(ctrl->missingOptional, nullptr);  // not bound: simply absent
  ASSERT_EQ(ctrl->stars.size(), 3u);
  EXPECT_EQ(ctrl->stars[0]->type, Image::Type::Filled);
  EXPECT_EQ(ctrl->stars[0]->fillAmount(), 0.5f);
  EXPECT_TRUE(ctrl->stars[1]->enabled());
  EXPECT_FALSE(ctrl->stars[2]->enabled());  // drawn only once code turns it on

  auto* panelImg = win->Find("Panel")->GetComponent<Image>();
  EXPECT_EQ(panelImg->sprite, "UI/panel");
  // The last two digits of "#20304080" are the alpha: 0x80 is 128 of 255, about 0.502.
  EXPECT_NEAR(panelImg->color.a, 128 / 255.0f, 1e-6f);
  auto* btn = ctrl->buyBtn;
  EXPECT_EQ(btn->targetGraphic.get(), win->Find("Panel/Buy")->GetComponent<Image>());
  EXPECT_EQ(btn->pressedScale, 0.9f);

  // Layout from the rect values: panel centred 100 up, button 40 above its bottom edge.
  Canvas::ForceUpdateCanvases();
  Rect b = btn->GetComponent<RectTransform>()->WorldBounds();
  // With the screen centre at (540, 960), the panel's centre is at 1060 and its bottom edge 300
  // lower at 760, so the button starts at y 800. It is 300 wide and centred, so its left edge is
  // at x 390.
  EXPECT_NEAR(b.x, 540 - 150, 1e-3f);
  EXPECT_NEAR(b.y, 960 + 100 - 300 + 40, 1e-3f);
  int clicks = 0;
  btn->onClick.AddListener([&] { ++clicks; });
  // Goes through the input path at the button's centre, so layout, hit test and listener have to
  // agree.
  Click(b.center());
  EXPECT_EQ(clicks, 1);

  // A second instance is a separate tree.
  GameObject* again = Templates::Instantiate("UI/ShopWindow", root);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->GetComponent<ShopCtrl>()->buyBtn, ctrl->buyBtn);
}

TEST_F(TemplateFilesTest, BadTemplatesFailWithThePlaceNamedAndNothingLeftBehind) {
  // Each text has one mistake, and the message must name its place as a path from the root, with
  // indexes and the node's name or the component's type:
  // root(W).children[0](B).components[0](Button).
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"{not json", "template UI/Bad: not valid JSON"},
      {"[1]", "template UI/Bad: the document must be an object (the root node)"},
      {R"({"name":"W","components":[{"type":"Sprocket"}]})",
       "template UI/Bad: root(W).components[0]: unknown component type 'Sprocket'"},
      {R"({"name":"W","components":[{"type":"Image","colour":"#FFFFFF"}]})",
       "template UI/Bad: root(W).components[0](Image).colour: unknown property"},
      {R"({"name":"W","components":[{"type":"Text","fontSize":"big"}]})",
       "template UI/Bad: root(W).components[0](Text).fontSize: expected a number"},
      {R"({"name":"W","children":[{"name":"B","components":[{"type":"Button","targetGraphic":"Nope"}]}]})",
       "template UI/Bad: root(W).children[0](B).components[0](Button).targetGraphic: no object at 'Nope'"},
      {R"({"name":"W","components":[{"type":"Text","alignment":"Middle"}]})",
       "template UI/Bad: root(W).components[0](Text).alignment: expected one of UpperLeft, UpperCenter, UpperRight, "
       "MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight"},
      {R"({"name":"W","components":[{"type":"Image","bind":{"x":"y"}}]})",
       "template UI/Bad: root(W).components[0].bind: 'Image' does not bind fields"},
      {R"({"name":"W","rect":{"size":[1]}})", "template UI/Bad: root(W).rect.size: expected [x, y]"},
      {R"({"name":"W","visible":true})", "template UI/Bad: root: unknown key 'visible'"},
  };
  // Taken once, ahead of the loop: a template that fails halfway must leave no object behind,
  // checked right after the call without waiting for a frame.
  size_t before = Scene::Current().objectCount();
  for (auto& c : cases) {
    // The cases share one path, so without this the outcome of the case before could be used
    // again.
    Templates::ClearCache();
    Resources::Override("UI/Bad", c.text);
    LogCapture log;
    EXPECT_EQ(Templates::Instantiate("UI/Bad", root), nullptr) << c.text;
    EXPECT_TRUE(log.Contains(c.message)) << c.text << "\n got: " << (log.Lines().empty() ? "" : log.Lines()[0].text);
    EXPECT_EQ(Scene::Current().objectCount(), before) << c.text;
  }
}

// Building a tree recurses per level: 50,000 nested children would overflow
// the stack, so such a template is refused whole; a few dozen levels load.
TEST_F(TemplateFilesTest, TemplatesNestedBeyondTheCapAreRefused) {
  // Writes the openings, one leaf, then the closings. For 2 levels that is N holding N holding
  // Leaf, with the brackets balanced at whatever depth is asked for.
  auto nested = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += R"({"name":"N","children":[)";
    text += R"({"name":"Leaf"})";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text;
  };
  size_t before = Scene::Current().objectCount();
  Templates::ClearCache();
  Resources::Override("UI/Deep", nested(50000));
  LogCapture log;
  EXPECT_EQ(Templates::Instantiate("UI/Deep", root), nullptr);
  EXPECT_TRUE(log.Contains("template UI/Deep: nested deeper than 256 levels"));
  EXPECT_EQ(Scene::Current().objectCount(), before);

  // The same path now gets a shallow text, so the refused one must be out of the cache first.
  Templates::ClearCache();
  Resources::Override("UI/Deep", nested(40));
  EXPECT_NE(Templates::Instantiate("UI/Deep", root), nullptr);
}

TEST_F(TemplateFilesTest, MissingTemplateAnswersNullQuietlyAndBrokenBindingsAreReported) {
  LogCapture log;
  EXPECT_EQ(Templates::Instantiate("UI/NoSuchWindow", root), nullptr);
  // A path without a template is an ordinary answer and logs nothing, unlike a template that
  // exists but is broken.
  EXPECT_TRUE(log.Lines().empty());

  // Two kinds of broken binding: "Gone" leads to no object, while the empty path is the root
  // itself, which exists but has no Text.
  Resources::Override("UI/Half", R"({"name":"H","components":[{"type":"ShopCtrl","bind":{"buyBtn":"Gone","price":""}}]})");
  GameObject* h = Templates::Instantiate("UI/Half", root);
  // A failed binding is logged and leaves its field null, but the tree is still built. A bad
  // "targetGraphic", by contrast, refuses the whole template.
  ASSERT_NE(h, nullptr);
  auto* ctrl = h->GetComponent<ShopCtrl>();
  EXPECT_EQ(ctrl->buyBtn, nullptr);
  EXPECT_EQ(ctrl->price, nullptr);
  EXPECT_TRUE(log.Contains("template UI/Half: binding 'buyBtn' -> 'Gone': no object at that path"));
  EXPECT_TRUE(log.Contains("template UI/Half: binding 'price' -> '': the object lacks the component"));
}

TEST_F(TemplateFilesTest, CachedTemplateCanBeChangedBeforeInstantiating) {
  Resources::Override("UIAutoMask", R"({"name":"UIAutoMask","rect":{"anchorMin":[0,0],"anchorMax":[1,1],"size":[0,0]},
    "components":[{"type":"Image","color":"#000000BF"},{"type":"Button","transition":"None"}]})");
  // Load hands out the cached template itself and not a copy, so the change below shows in what
  // Instantiate builds from the same path.
  auto t = Templates::Load("UIAutoMask");
  ASSERT_TRUE(t);
  // The first argument is the path of the node, empty for the root. The alpha goes from 0xBF,
  // about 0.75, to 0.3; a path that leads nowhere answers false.
  EXPECT_TRUE(t->SetProperty("", "Image", "color", {0, 0, 0, 0.3}));
  EXPECT_FALSE(t->SetProperty("Nope", "Image", "color", "#000000"));
  GameObject* mask = Templates::Instantiate("UIAutoMask", root);  // same cached template
  ASSERT_NE(mask, nullptr);
  EXPECT_NEAR(mask->GetComponent<Image>()->color.a, 0.3f, 1e-6f);
  // It covers the screen and swallows the touch.
  EXPECT_EQ(EventSystem::Current().RaycastTop({5, 5}), mask);
}

TEST_F(TemplateFilesTest, SampleWindowBindsEveryFieldAndRunsHeadless) {
  SampleWindowCtrl* w = OpenSampleWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->complete());
  // Runs one frame with the window open before its contents and clicks are checked.
  Engine::Instance().Step(1.0 / 60);
  EXPECT_EQ(w->list->content->gameObject()->childCount(), 20);
  EXPECT_EQ(w->volumeLabel->text(), "Volume 60%");
  Click(Center(w->playBtn));
  Click(Center(w->playBtn));
  EXPECT_EQ(w->clicks, 2);
  // The label changes from within the click handler, so the second click has to be counted before
  // the text is built.
  EXPECT_EQ(w->playLabel->text(), "Play ×2");
  Click(Center(w->sound));
  EXPECT_FALSE(w->sound->isOn());
  // The log keeps the events in the order of the clicks, with the running count in each play line.
  EXPECT_EQ(w->log, "click play (1)\nclick play (2)\nsound off\n");
}

TEST_F(TemplateFilesTest, BuildersAndFilesShareOnePathSpace) {
  Resources::Override("Prefabs/dot", R"({"rect":{"size":[4,4]},"components":[{"type":"Image"}]})");
  EXPECT_TRUE(Templates::Contains("Prefabs/dot"));
  EXPECT_FALSE(Templates::Contains("Prefabs/none"));
  GameObject* fromFile = Templates::Instantiate("Prefabs/dot", root);
  ASSERT_NE(fromFile, nullptr);
  EXPECT_EQ(fromFile->name(), "dot");  // no "name": the last path segment
  EXPECT_NE(fromFile->GetComponent<Image>(), nullptr);

  // Registers a builder on the path the file already uses. It is handed the new object and fills
  // it in code.
  Templates::Register("Prefabs/dot", [](GameObject& r) { GameObject::Create("built", &r); });
  GameObject* built = Templates::Instantiate("Prefabs/dot", root);
  ASSERT_NE(built, nullptr);
  EXPECT_NE(built->Find("built"), nullptr);  // the builder wins over the file
  // The file's Image is missing, so the builder replaces the file's content and does not add to
  // it.
  EXPECT_EQ(built->GetComponent<Image>(), nullptr);
  // Builders are registered process-wide and the fixture's TearDown does not remove them, so this
  // test has to.
  Templates::Unregister("Prefabs/dot");
  Resources::ClearOverrides();
  EXPECT_FALSE(Templates::Contains("Prefabs/dot"));  // the cached file went with it
}
