#pragma once
// The miniature of a level's starting board shown before play; closing it
// (its play button or the mask) allows shooting.
#include <string>
#include <vector>

#include "game/level_data.h"
#include "platform/ui/graphics.h"
#include "platform/ui/widgets.h"
#include "ui/game_ui_manager.h"

class MapPreviewCtrl : public orvia::uiframework::UICtrlBase {
 public:
  engine::Button* playBtn = nullptr;
  engine::RectTransform* originBlock = nullptr;
  engine::RectTransform* blockGridLayout = nullptr;
  engine::Text* levelText = nullptr;
  engine::GameObject* idleTrans = nullptr;

  void BindFields() override;
};

class MapPreviewWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(MapPreviewWindow)

  struct previewItem {
    engine::Ref<engine::GameObject> item;
    bool isBeUse = false;
    engine::Image* blockImg();
    engine::RectTransform* rectTransform();
    // The overlays play shows on a block: its icon (bomb, diamond, red
    // packet) and its life number. Made on first use unless `make` is false.
    engine::Image* iconImg(bool make = true);
    engine::Text* lifeText(bool make = true);

   private:
    engine::Ref<engine::Image> blockImg_;
    engine::Ref<engine::RectTransform> rectTransform_;
    engine::Ref<engine::Image> iconImg_;
    engine::Ref<engine::Text> lifeText_;
  };

  // A tall level shrinks to fit the board frame, down to kMinGridScale; a
  // taller one is clipped by the frame, its bottom rows (the ones that reach
  // the floor first) kept in view.
  static constexpr float kMinGridScale = 0.5f;
  static constexpr float kLifeFontShare = 0.42f;  // of a cell's side

  // A sprite's bounds: centre and half-size, in its own units, measured from
  // its pivot.
  struct SpriteBounds {
    engine::Vec2 center;
    engine::Vec2 extents{45, 45};
    engine::Vec2 pixelSize{90, 90};
  };
  // The bounds of a block type's sprite: one 90-pixel cell per board cell,
  // pivot on the anchor (bottom-left) cell's centre.
  static SpriteBounds BlockSpriteBounds(int type);

  void OnLoadSuccess() override;
  void OnClose() override;
  void ShowCurrMapPreview();
  void startGame();
  void ClearList();
  previewItem* GetIdleItem();
  static int GetLastHaveValueRow(const LayerRows& rows);
  static engine::Vec2 GetSpritePivot(const SpriteBounds& sprite);
  static float scaleFactor() { return mapBlockSize / 90.0f; }

  MapPreviewCtrl* mapPreviewCtrl = nullptr;
  std::vector<previewItem> blocksList;
  // Items are handed out in order and all freed together (ClearList), so
  // the next idle one is found from here on: a long map stays linear.
  size_t firstIdle_ = 0;
  // Cells GetIdleItem has looked at since the window opened (tests and
  // diagnostics): at most one per cell handed out again, none for a new one.
  size_t idleCellsLookedAt = 0;
  float originBlockSize = 0;
  float blockListLength = 0;
  static inline float mapBlockSize = 50;

 private:
  void SetBlockSprite(engine::Image& image, int type);
  void ShowOverlays(previewItem& cell, int type, int life);
  void FitGridToBoard(int rows);
  bool started_ = false;
};
