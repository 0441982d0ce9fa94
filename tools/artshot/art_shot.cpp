// Shows the art in place for a look at it, or a screenshot under Xvfb:
//   brickvolley-artshot --shop  --screenshot docs/screenshots/ball-shop.png --frames 40
//   brickvolley-artshot --board --screenshot docs/screenshots/board-art.png --frames 40
// --shop opens the ball shop over the background (a few skins owned, one in
// use); --board lays out a board with every block type, life numbers in
// every colour band, a ball, the aim line and an effect, drawn through the
// game's world visuals. The player's state lives in memory only.
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "game/ball.h"
#include "game/block_manager.h"
#include "game/block_type.h"
#include "game/draw_ray.h"
#include "game/effect_manager.h"
#include "game/score_manager.h"
#include "game/map_manager.h"
#include "platform/camera.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/sdl/desktop_app.h"
#include "screens/ball_shop_window.h"
#include "screens/game_visuals.h"
#include "screens/player_data_manager.h"
#include "ui/game_ui_manager.h"

namespace {

// Builds the camera and the backdrop behind it. It has to run before BuildBoard, which derives the
// map's borders from this camera's size and aspect.
engine::Camera* MakeCamera() {
  engine::GameObject* cam = engine::GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  auto* camera = cam->AddComponent<engine::Camera>();
  cam->transform().localPosition({0, 0, -10});
  engine::GameObject* bg = engine::GameObject::Create("background");
  auto* sprite = bg->AddComponent<engine::SpriteRenderer>();
  sprite->sprite = "Sprites/background";
  // orthographicSize is half the height of the view, so it is doubled for the height and scaled by
  // the aspect for the width. A size of 10 with an aspect of 0.5 gives a backdrop 10 wide and 20
  // high.
  sprite->size = {camera->orthographicSize * 2 * camera->aspect(), camera->orthographicSize * 2};
  sprite->sortingOrder = -100;
  return camera;
}

void BuildShop() {
  RegisterShopWindows();
  orvia::uiframework::ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
  PlayerDataManager& player = PlayerDataManager::Instance();
  // The amount passed is the gap to 1850, not 1850 itself: a balance of 100 asks for 1750 more.
  player.AddDiamond(1850 - player.PlayerDiamond(), false);
  for (int id : {2, 4, 5}) player.AddPlayerHaveBall(id);
  // The skin in use is one of the ids added just above, so the shop shows an owned ball as
  // selected.
  player.currUseBall(4);
  auto w = orvia::uiframework::GameUIManager::GetInstance()->OpenUI<BallShopWindow>();
  // The window pointer is tested before each use, so a shop that did not open prints "missing" and
  // 0 cards.
  std::printf("ball shop: %s, %zu cards\n", w && w->CtrlBase() ? "open" : "missing", w ? w->items().size() : 0);
}

void BuildBoard(engine::Camera& camera) {
  // Half the view's width less a margin of 0.2 on each side: size 10 and aspect 0.5 give borders
  // at -4.8 and 4.8.
  const float halfW = camera.orthographicSize * camera.aspect() - 0.2f;
  MapManager::Instance().Init({-halfW, halfW, 7.5f, -7.5f});
  auto* board = engine::GameObject::Create("board")->AddComponent<BlockManager>();
  board->CreateMap();
  // Dropping the rows CreateMap left makes the index of a row in the list equal to the r it is
  // created with, which put relies on.
  board->AllBlockDatas.clear();
  for (int r = 0; r < 12; ++r) {
    BlockRow row;
    for (int c = 0; c < 11; ++c) row.push_back(BlockData::Create(r, c));
    board->AllBlockDatas.push_back(row);
  }
  using T = BlockType;
  // Indexes without a range check: r must stay within 0..11 and c within 0..10, the grid filled
  // above.
  auto put = [&](int r, int c, int type, int life) { board->AllBlockDatas[r][c]->Init(type, life, false); };
  // Every colour band of the life numbers, then the special types.
  const int lives[] = {5, 18, 25, 39, 45, 55, 65, 88, 120, 999, 7};
  // One entry of lives per column, so the table must keep 11 values.
  for (int c = 0; c < 11; ++c) put(1, c, T::_1_Normal, lives[c]);
  const std::vector<int> specials = {T::_2_NormalDoubleLife, T::_3_Triangle1, T::_4_Triangle2, T::_5_Triangle3,
                                     T::_6_Triangle4, T::_7_HorizontalRay, T::_8_VerticalRay, T::HorizontalDestroy,
                                     T::_10_CantMove, T::_11_CantMoveDoubleLife, T::_12_OddCantMove,
                                     T::_13_EvenCantMove, T::Bomb, T::_16_Odd, T::_17_Even, T::ShiZiDestroy,
                                     T::ShiZiRay, T::_20_Dead, T::_21_AddOneBall, T::_22_AddTwoBall,
                                     T::_23_AddThreeBall, T::_24_RandomDirBall, T::_25_DiamondReward,
                                     T::_26_RedPacketReward, T::ShiZiRotateWood, T::YiZiRotateWood,
                                     T::Rotate360Shoot, T::SanJiaoRotateWood, T::OneMissile, T::ThreeMissile,
                                     T::BlackHoleIn, T::BlackHoleOut, T::Flash};
  // Fills row by row from row 2, 11 to a row. Entry 12 lands in row 3, column 1 with 12 + 9 * 5 =
  // 57 lives. The 33 types take rows 2 to 4; more than 44 would run into row 6, where the larger
  // blocks start.
  for (size_t i = 0; i < specials.size(); ++i)
    put(2 + static_cast<int>(i / 11), static_cast<int>(i % 11), specials[i], 12 + 9 * static_cast<int>(i % 7));
  put(6, 0, T::Block3x1, 30);
  put(6, 4, T::Block2x1, 60);
  put(8, 8, T::Block2x2, 75);
  put(8, 0, T::Block1x2, 44);
  // Comes after the last put, so that the drawing sees the final types and lives.
  board->DrawMap(false);
  board->gameObject()->AddComponent<game_visuals::GameVisuals>();

  engine::GameObject* ball = engine::GameObject::Create("Ball");
  ball->AddComponent<Ball>()->SetImage(3);
  ball->transform().position({1.4f, -3.2f, 0});
  DrawRay::instance().DrawALine({0, -7.2f}, {-2.5f, -1.2f});
  engine::GameObject* ghost = DrawRay::instance().shootTipsBall();
  // The same point as the end of the aim line above; move both together.
  ghost->transform().position({-2.5f, -1.2f, 0});
  ghost->SetActive(true);
  engine::GameObject* fx = engine::GameObject::Create("fx");
  fx->AddComponent<EffectVisual>()->kind = "Prefabs/Effects/BlockDestroyEffect";
  fx->transform().position({3.5f, -2.0f, 0});
  // A ray's beams crossing the empty rows, and the floating score of a hit
  // and of a diamond.
  engine::GameObject::Create("effects")->AddComponent<EffectManager>()->ShowRayEffect(3, {-1.5f, -4.6f});
  for (auto [type, points, x, y] : {std::tuple{ScoreEffectType::Score, 40, 2.0f, -4.0f},
                                    std::tuple{ScoreEffectType::DiamondReward, 2, 3.6f, -5.2f}}) {
    engine::GameObject* score = engine::GameObject::Create("ScoreText");
    score->AddComponent<ScoreText>()->SetScore(type, points);
    score->transform().position({x, y, 0});
  }
  std::printf("board: drawn\n");
}

}  // namespace

int main(int argc, char** argv) {
  // The two mode flags are handed over so that the shared parser knows them; which one was given
  // is read from argv further down.
  engine::AppOptions options = engine::ParseAppOptions(argc, argv, {"--shop", "--board"});
  if (options.help) {
    std::printf("%s  --shop              the ball shop (default)\n  --board             a board of every block type\n",
                engine::AppUsage(argv[0]).c_str());
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s\n%s", options.error.c_str(), engine::AppUsage(argv[0]).c_str());
    return 2;
  }
  bool boardMode = false;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--board") boardMode = true;
  // The memory store is switched on before anything else, because BuildShop changes the player's
  // diamonds and balls and must not reach stored preferences. The mode is captured by value. With
  // both flags given, --board wins.
  auto build = [boardMode] {
    engine::PlayerPrefs::UseMemoryStore();
    engine::Camera* camera = MakeCamera();
    if (boardMode)
      BuildBoard(*camera);
    else
      BuildShop();
  };
  return engine::RunApp(options, build);
}
