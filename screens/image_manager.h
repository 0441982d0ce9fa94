#pragma once
// The sprite catalogue many screens share: ball skins, prop icons, the
// red-packet and diamond icons, the level map's lock arrows and one sprite
// per block type. The lists are an asset, the object template
// "Prefabs/ImageManager" (block sprites are the children of its ImageBlock
// object, named by type number); code only looks them up.
//
// Sprites are resource paths ("Sprites/ball_3"); "" means absent.
//
//   ImageManager::Create();                          // once, with the scene
//   ImageManager::Instance()->GetSpriteByBallIndex(3);
#include <string>
#include <vector>

#include "game/props_type.h"
#include "platform/scene.h"
#include "platform/templates.h"

class ImageManager : public engine::TemplateController {
 public:
  static constexpr const char* kTemplate = "Prefabs/ImageManager";

  // The live catalogue (set when it is created), or null.
  static ImageManager* Instance() { return instance_; }
  // Builds the catalogue from its template; null (logged) when the template
  // is missing.
  static ImageManager* Create();
  // Registers the component for templates.
  static void Register();

  engine::GameObject* imageBlock = nullptr;
  std::vector<std::string> ballsSprites;
  std::vector<std::string> propSprites;
  std::string RedPacketSprite, DiamondSprite, haveLockArrowSprite, unLockArrowSprite;

  int GetBallSkinLength() const { return static_cast<int>(ballsSprites.size()); }
  // Skins count from 1; an index outside the list gives the first skin.
  std::string GetSpriteByBallIndex(int index) const { return FromList(ballsSprites, index); }
  // Prop ids count from 1, as the ball skins do.
  std::string GetPropSpriteById(int id) const { return FromList(propSprites, id); }
  // The sprite of the ImageBlock child named by the type number; a type
  // without one shows a tip, logs "<type>类型的砖块没有" as an error and answers "".
  std::string GetSpriteByBlockType(int type) const;

  // What screens ask for: the live catalogue's answer, or without one (a
  // screen built on its own, tests) the shipped sprite of the same name.
  static std::string BallSprite(int index);
  static std::string PropSprite(PropsType type);
  static std::string LockArrowSprite(bool locked);

  void BindFields() override;
  void Awake() override;
  void OnDestroy() override;

 private:
  static std::string FromList(const std::vector<std::string>& list, int oneBased);
  static inline ImageManager* instance_ = nullptr;
};
