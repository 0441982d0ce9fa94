/*
 * Builds a miniature of the current level's starting board and starts play when it is dismissed.
 * Loading derives the cell size from the frame's width, wires both dismiss actions to startGame,
 * then draws the map. Drawing returns the used cells to a pool, takes one cell per map entry,
 * dresses it with sprite, tint, icon and life number, and finally scales the whole grid to the
 * frame. The cell size is static and must be set before drawing, because positions, sprite sizes
 * and font size all derive from it.
 */
#include "screens/map_preview_window.h"

#include <climits>

#include "game/ball_manager.h"
#include "game/block.h"
#include "game/block_prefab.h"
#include "game/block_type.h"
#include "game/brick_manager.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include <map>

#include "platform/resources.h"
#include "platform/tween.h"
#include "screens/local_language_localization_manager.h"
#include "screens/game_visuals.h"
#include "screens/localization_table.h"
#include "screens/selection_sprites.h"
#include "screens/sound_manager.h"
#include "tracking/mlp_key.h"

using orvia::uiframework::GameUIManager;

// The window null-checks each of these fields before use, so a layout that lacks one loses that
// part of the preview.
void MapPreviewCtrl::BindFields() {
  Bind("playBtn", playBtn);
  Bind("originBlock", originBlock);
  Bind("blockGridLayout", blockGridLayout);
  Bind("levelText", levelText);
  Bind("idleTrans", idleTrans);
}

// The component is looked up once and kept, since cells are reused for every redraw; without an
// item the result is null.
engine::Image* MapPreviewWindow::previewItem::blockImg() {
  if (!blockImg_ && item) blockImg_ = item->GetComponent<engine::Image>();
  return blockImg_.get();
}

engine::RectTransform* MapPreviewWindow::previewItem::rectTransform() {
  if (!rectTransform_ && item) rectTransform_ = item->GetComponent<engine::RectTransform>();
  return rectTransform_.get();
}

namespace {

// A full-cell child of a preview cell, made once.
engine::GameObject* Overlay(engine::GameObject& cell, const char* name) {
  engine::GameObject* go = engine::GameObject::Create(name, &cell);
  go->layer = 5;
  auto* rect = go->AddComponent<engine::RectTransform>();
  // Stretched anchors with a zero size delta make the child follow its cell, which is resized for
  // each block type it is reused for.
  rect->SetAnchors({0, 0}, {1, 1});
  rect->sizeDelta({0, 0});
  return go;
}

}  // namespace

// With make false this returns an icon made earlier, or null if the cell never had one. That lets
// ShowOverlays hide an old icon without creating one just to hide it.
engine::Image* MapPreviewWindow::previewItem::iconImg(bool make) {
  if (!iconImg_ && item && make) {
    engine::GameObject* go = Overlay(*item, "icon");
    // The icon sits inside the block's rim, as on the board.
    go->GetComponent<engine::RectTransform>()->SetAnchors({0.1f, 0.1f}, {0.9f, 0.9f});
    iconImg_ = go->AddComponent<engine::Image>();
    iconImg_->raycastTarget = false;
    iconImg_->preserveAspect = true;
  }
  return iconImg_.get();
}

// Same lazy rule as iconImg. Font size and outline are left to ShowOverlays because they depend on
// the cell size and the life value.
engine::Text* MapPreviewWindow::previewItem::lifeText(bool make) {
  if (!lifeText_ && item && make) {
    lifeText_ = Overlay(*item, "life")->AddComponent<engine::Text>();
    lifeText_->raycastTarget = false;
    lifeText_->bold = true;
    lifeText_->alignment = engine::TextAnchor::MiddleCenter;
    lifeText_->horizontalOverflow = engine::Text::Wrap::Overflow;
    lifeText_->outline = true;
  }
  return lifeText_.get();
}

// Extents below 1 count as one cell. A block 2 wide and 1 high gives a 180 by 90 sprite with
// half-size (90, 45) and centre (45, 0).
MapPreviewWindow::SpriteBounds MapPreviewWindow::BlockSpriteBounds(int type) {
  BlockOffset extent = BlockType::GetBlockOffsetByType(type);
  float w = static_cast<float>(std::max(1, extent.rowOffset));
  float h = static_cast<float>(std::max(1, extent.columnOffset));
  SpriteBounds b;
  b.pixelSize = {90 * w, 90 * h};
  b.extents = {45 * w, 45 * h};
  // Multi-cell blocks grow right and up from their anchor cell.
  b.center = {45 * (w - 1), 45 * (h - 1)};
  return b;
}

// Turns the centre offset into a 0..1 pivot lying on the anchor cell's centre. For a 2-wide block,
// 0.5 - 0.5 * 45 / 90 = 0.25, a quarter of the way across; a single cell gives 0.5. A zero
// half-size also gives 0.5 instead of dividing by zero.
engine::Vec2 MapPreviewWindow::GetSpritePivot(const SpriteBounds& sprite) {
  auto axis = [](float c, float e) { return e == 0 ? 0.5f : 0.5f - 0.5f * c / e; };
  return {axis(sprite.center.x, sprite.extents.x), axis(sprite.center.y, sprite.extents.y)};
}

// Returns a row count, not an index: with the last filled row at index 6 the result is 7. Empty
// rows between filled ones are counted, trailing ones are not, and an empty map gives 0.
int MapPreviewWindow::GetLastHaveValueRow(const LayerRows& rows) {
  for (int r = static_cast<int>(rows.size()) - 1; r >= 0; --r)
    for (int cell : rows[r])
      if (cell != 0) return r + 1;
  return 0;
}

void MapPreviewWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  mapPreviewCtrl = Ctrl<MapPreviewCtrl>();
  MapPreviewCtrl* ctrl = mapPreviewCtrl;
  if (BallManager* balls = BallManager::Instance()) balls->isPlayEffect = false;
  if (!ctrl) return;
  if (ctrl->originBlock) {
    if (engine::GameObject* parent = ctrl->originBlock->gameObject()->parent()) parent->transform().localScale({1, 1, 1});
    ctrl->originBlock->gameObject()->SetActive(false);
  }
  if (ctrl->blockGridLayout) {
    // The frame is measured rather than the grid, whose own size is later computed from the cell
    // size. If the width is not positive, the previous cell size stays.
    engine::RectTransform* area = ctrl->blockGridLayout->parentRect();
    float width = area ? area->size().x : ctrl->blockGridLayout->size().x;
    if (width > 0) mapBlockSize = width / GameSetting::ShowMapWidth;
  }
  if (ctrl->originBlock) {
    originBlockSize = mapBlockSize;
    ctrl->originBlock->sizeDelta({mapBlockSize, mapBlockSize});
  }
  int level = LevelManager::Instance().currLevel();
  if (ctrl->levelText)
    ctrl->levelText->text(
        FormatText(LocalLanguageLocalizationManager::Localize("第几关"), {" " + std::to_string(level) + " "}));

  // The listeners hold only a weak reference, so they neither keep the window alive nor call into
  // one that is gone.
  std::weak_ptr<WindowBase> weak = weak_from_this();
  auto start = [weak] {
    if (auto w = std::dynamic_pointer_cast<MapPreviewWindow>(weak.lock())) w->startGame();
  };
  if (ctrl->playBtn) ctrl->playBtn->onClick.AddListener(start);
  AddMaskClickAction(start);

  ShowCurrMapPreview();
  BrickManager::Params params{{"level_number", std::to_string(level)}};
  BrickManager::trackMLP(MLPKEY::mlp_game_start, false, &params);
}

void MapPreviewWindow::ClearList() {
  engine::GameObject* idle = mapPreviewCtrl ? mapPreviewCtrl->idleTrans : nullptr;
  // Put away from the last cell back: each then leaves the end of the grid's
  // children, and the next show takes them from the end of the idle ones.
  for (auto it = blocksList.rbegin(); it != blocksList.rend(); ++it) {
    previewItem& cell = *it;
    if (!cell.item) continue;
    cell.item->SetActive(false);
    cell.isBeUse = false;
    if (idle) cell.item->SetParent(idle, false);
  }
  // Every cell is idle again, so the search restarts at the front and the pool is reused before it
  // grows.
  firstIdle_ = 0;
}

// The pointer goes into blocksList, and adding a cell may move the vector's storage. Use it only
// until the next call. The caller must also set isBeUse itself.
MapPreviewWindow::previewItem* MapPreviewWindow::GetIdleItem() {
  while (firstIdle_ < blocksList.size()) {
    previewItem& cell = blocksList[firstIdle_++];
    ++idleCellsLookedAt;
    if (cell.item && !cell.isBeUse) return &cell;
  }
  MapPreviewCtrl* ctrl = mapPreviewCtrl;
  engine::GameObject* parent = ctrl && ctrl->idleTrans ? ctrl->idleTrans : nullptr;
  engine::GameObject* go = engine::GameObject::Create("block", parent);
  go->layer = 5;
  auto* rect = go->AddComponent<engine::RectTransform>();
  rect->sizeDelta({mapBlockSize, mapBlockSize});
  auto* image = go->AddComponent<engine::Image>();
  image->raycastTarget = false;
  if (ctrl && ctrl->originBlock)
    if (auto* origin = ctrl->originBlock->gameObject()->GetComponent<engine::Image>()) {
      image->sprite = origin->sprite;
      image->color = origin->color;
    }
  blocksList.push_back({});
  blocksList.back().item = go;
  // The new cell is being handed out now, so the search position moves past it.
  firstIdle_ = blocksList.size();
  return &blocksList.back();
}

// The file lookup runs once per type and its answer is kept for the life of the process, shared by
// all preview windows.
void MapPreviewWindow::SetBlockSprite(engine::Image& image, int type) {
  // Until a block type has its own sprite, the cell keeps the template's
  // look (a tinted rounded square) instead of a plain square.
  static std::map<int, bool> known;
  auto [it, fresh] = known.try_emplace(type, false);
  if (fresh) it->second = engine::Resources::FindFile(SelectionSprites::Block(type), {".svg", ".png"}).has_value();
  engine::Image* origin = mapPreviewCtrl && mapPreviewCtrl->originBlock
                              ? mapPreviewCtrl->originBlock->gameObject()->GetComponent<engine::Image>()
                              : nullptr;
  if (it->second || !origin) {
    image.sprite = SelectionSprites::Block(type);
    // A recycled cell may still have the template's image type, so it is set back along with the
    // sprite.
    image.type = engine::Image::Type::Simple;
  } else {
    image.sprite = origin->sprite;
    image.type = origin->type;
    image.sliceBorder = origin->sliceBorder;
    image.sliceUV = origin->sliceUV;
  }
}

// Cells are made for empty map entries too, as transparent images.
void MapPreviewWindow::ShowCurrMapPreview() {
  ClearList();
  MapPreviewCtrl* ctrl = mapPreviewCtrl;
  if (!ctrl || !ctrl->blockGridLayout) return;
  const LevelData& data = LevelManager::Instance().levelData();
  const LayerRows& types = data.layer1Data;
  const LayerRows& lives = data.layer2Data;
  int rows = GetLastHaveValueRow(types);
  float s = mapBlockSize;
  // Two rows are added as margin, one above the map and one below. With 10 rows of 50 the grid is
  // 600 high and the map covers 50 to 550 from its top.
  ctrl->blockGridLayout->sizeDelta({GameSetting::ShowMapWidth * s, static_cast<float>(rows + 2) * s});
  blockListLength = static_cast<float>(rows);
  if (rows <= 0) return;
  for (int d = 0; d < rows; ++d) {
    for (int t = 0; t < static_cast<int>(types[d].size()); ++t) {
      previewItem* cell = GetIdleItem();
      cell->isBeUse = true;
      engine::GameObject* go = cell->item.get();
      go->SetParent(ctrl->blockGridLayout->gameObject(), false);
      go->SetActive(true);
      int k = types[d][t];
      // The life layer may be shorter than the type layer; a missing entry reads as 0 and shows no
      // number.
      int v = (d < static_cast<int>(lives.size()) && t < static_cast<int>(lives[d].size())) ? lives[d][t] : 0;
      engine::Image* image = cell->blockImg();
      engine::RectTransform* rect = cell->rectTransform();
      SpriteBounds bounds = BlockSpriteBounds(k);
      if (k != 0) {
        SetBlockSprite(*image, k);
        rect->pivot(GetSpritePivot(bounds));
        // Doubling comes before both the tint and the overlay, so colour and number agree: a
        // stored 7 is drawn as 14.
        if (k == BlockType::_2_NormalDoubleLife || k == BlockType::_11_CantMoveDoubleLife)
          v = v > INT_MAX / 2 ? INT_MAX : v < INT_MIN / 2 ? INT_MIN : v * 2;  // saturated, as the board does
        image->color = Block::GetColor(k, v);
      } else {
        // A recycled cell can carry another block's pivot and colour, so both are reset; zero
        // alpha hides the image.
        rect->pivot({0.5f, 0.5f});
        image->color = engine::Color{1, 1, 1, 0};
      }
      rect->SetAnchors({0, 1}, {0, 1});
      rect->sizeDelta({bounds.pixelSize.x * scaleFactor(), bounds.pixelSize.y * scaleFactor()});
      // Measured from the grid's top-left corner to the anchor cell's centre, with the extra -s
      // skipping the top margin row. For s = 50, row 0 and column 2 land at (125, -75).
      rect->anchoredPosition({s / 2 + s * t, -s * d - s / 2 - s});
      ShowOverlays(*cell, k, v);
    }
  }
  FitGridToBoard(rows);
}

void MapPreviewWindow::ShowOverlays(previewItem& cell, int type, int life) {
  const std::string icon = type != 0 ? game_visuals::BlockIconPath(type) : std::string();
  // Null here means that there is no icon to show and none left over to hide.
  if (engine::Image* image = cell.iconImg(!icon.empty())) {
    image->sprite = icon;
    image->gameObject()->SetActive(!icon.empty());
  }
  const bool number = type != 0 && life > 0 && block_prefab::ShowsLife(type);
  if (engine::Text* text = cell.lifeText(number)) {
    text->gameObject()->SetActive(number);
    if (!number) return;
    text->text(std::to_string(life));
    text->fontSize = std::max(8.0f, std::round(mapBlockSize * kLifeFontShare));
    engine::Color outline{0.1f, 0.08f, 0.2f, 1};
    engine::Color::FromHex(Block::GetOutlineHex(life).c_str(), outline);
    text->outlineColor = outline;
    text->outlineWidth = std::max(1.0f, mapBlockSize / 30);
  }
}

void MapPreviewWindow::FitGridToBoard(int rows) {
  engine::RectTransform* grid = mapPreviewCtrl ? mapPreviewCtrl->blockGridLayout : nullptr;
  engine::RectTransform* board = grid ? grid->parentRect() : nullptr;
  if (!grid) return;
  const float height = grid->sizeDelta().y;
  const float room = board ? board->size().y : height;
  float scale = 1;
  // With 800 of room, a height of 1100 scales to about 0.73 and fits. A height of 2100 would need
  // 0.38, stops at 0.5 and, being 1050 tall, is lifted by 250.
  if (rows > 0 && height > room && room > 0) scale = std::max(kMinGridScale, room / height);
  grid->transform().localScale({scale, scale, 1});
  // Hung from the frame's top; when even the smallest scale is too tall,
  // lifted so that its bottom row meets the frame's bottom instead.
  const float over = height * scale - room;
  grid->anchoredPosition({grid->anchoredPosition().x, over > 0 ? over : 0.0f});
}

void MapPreviewWindow::startGame() {
  MapPreviewCtrl* ctrl = mapPreviewCtrl;
  // The mask and the play button may both fire; play starts once.
  if (!ctrl || started_) return;
  started_ = true;
  if (BrickManager* director = BrickManager::Instance()) director->isGameStart(true);
  // Copied out before closing; the delayed sound captures nothing, so it does not depend on the
  // window still existing.
  float delay = ctrl->CloseAnimTime;
  GameUIManager::GetInstance()->CloseUI<MapPreviewWindow>();
  engine::DOTween::DelayedCall(
      delay,
      [] {
        if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(SoundManager::gamestart, 1.0f);
      },
      true);
}

// The event is raised here and not in startGame, which ties it to the window's closing rather than
// to the button press.
void MapPreviewWindow::OnClose() {
  WindowBase::OnClose();
  GameSetting::MapPreviewWindowCloseEvent().BroadCastEvent();
}
