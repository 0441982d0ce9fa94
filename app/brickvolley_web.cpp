// brickvolley in a browser page: the game scene as the desktop's window runs
// it, on the web backend (platform/web/). `?server=URL` in the page address
// names a reward/configuration server for "{localServer}" (the page cannot
// start one); without it the game plays on the shipped configuration.
//
// The exported bv_test_* functions let the page's tests read the game's
// state and find what to tap; they change nothing but a level's map text,
// as the scenario runner's `maps` does, and the random seed.
#include <emscripten.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "config/local_server.h"
#include "game/ball_manager.h"
#include "game/block_manager.h"
#include "game/brick_manager.h"
#include "game/level_manager.h"
#include "platform/application.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/ui/rect_transform.h"
#include "platform/web/web_app.h"
#include "screens/game_scene.h"
#include "screens/player_data_manager.h"
#include "ui/game_ui_manager.h"

namespace {

// The page address's ?server=, malloc'ed ("" when absent).
EM_JS(char*, bv_page_server, (), {
  var s = new URLSearchParams(location.search).get("server") || "";
  var n = lengthBytesUTF8(s) + 1, p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
});

std::string g_reply;  // what the last bv_test_* call answers (valid until the next call)

const char* Reply(const nlohmann::json& j) {
  g_reply = j.dump();
  return g_reply.c_str();
}

orvia::uiframework::WindowBase* OpenWindow(const std::string& name) {
  for (auto* w : orvia::uiframework::GameUIManager::OpenWindows())
    if (w->mStrUIName == name) return w;
  return nullptr;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* bv_test_state() {
  nlohmann::json s;
  BrickManager* director = BrickManager::Instance();
  BlockManager* board = BlockManager::Instance();
  s["level"] = LevelManager::Instance().currLevel();
  s["isGameStart"] = director && director->isGameStart();
  s["isGameWin"] = board && board->isGameWin;
  s["maxLevel"] = PlayerDataManager::Instance().PlayerMaxLevel();
  s["focused"] = engine::Application::isFocused();
  nlohmann::json windows = nlohmann::json::array();
  for (auto* w : orvia::uiframework::GameUIManager::OpenWindows()) windows.push_back(w->mStrUIName);
  s["windows"] = windows;
  return Reply(s);
}

// The centre of the widget bound to `field` in the open window `window`, on
// the 1080 x 1920 screen; null when there is none.
EMSCRIPTEN_KEEPALIVE const char* bv_test_widget(const char* window, const char* field) {
  auto* w = OpenWindow(window);
  auto* ctrl = w ? w->CtrlBase() : nullptr;
  engine::GameObject* o = ctrl && ctrl->HasBinding(field) ? ctrl->BoundObject(field) : nullptr;
  auto* rt = o ? o->GetComponent<engine::RectTransform>() : nullptr;
  if (!rt) return Reply(nullptr);
  const engine::Vec2 c = rt->WorldBounds().center();
  return Reply({c.x, c.y});
}

// The launch point and a point `up` world units above it, on the screen.
EMSCRIPTEN_KEEPALIVE const char* bv_test_launch(float up) {
  BallManager* balls = BallManager::Instance();
  engine::Camera* cam = engine::Camera::main();
  if (!balls || !cam) return Reply(nullptr);
  const engine::Vec2 start = balls->ballStartPos();
  const engine::Vec2 a = cam->WorldToScreenPoint({start.x, start.y, 0}).xy();
  const engine::Vec2 b = cam->WorldToScreenPoint({start.x, start.y + up, 0}).xy();
  return Reply({{"start", {a.x, a.y}}, {"above", {b.x, b.y}}});
}

EMSCRIPTEN_KEEPALIVE int bv_test_set_map(int level, const char* text) {
  return engine::Resources::Override(LevelManager::MapPath(level), text) ? 1 : 0;
}

// One seed for the game's random stream, before the scene starts (from
// window.bvBeforeStart), so a test page plays the same game on every run.
EMSCRIPTEN_KEEPALIVE void bv_test_seed(int seed) { engine::Random::InitState(static_cast<uint64_t>(seed)); }

EMSCRIPTEN_KEEPALIVE const char* bv_test_frame_stats() {
  g_reply = engine::web::TakeFrameStats();
  return g_reply.c_str();
}

}  // extern "C"

int main() {
  // Every install draws its own ids, as on the desktop.
  engine::Random::InitState((static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}());
  engine::Log::SetEchoLevel(engine::LogLevel::Error);
  char* server = bv_page_server();
  if (server && *server) LocalServer::SetAddress(server);
  std::free(server);
  engine::web::RunPageApp({}, [] { game_scene::Build(); });
  return 0;
}
