/*
 * Answers sprite lookups from one catalogue component whose lists are filled from an object
 * template. Create registers the property reader, instantiates the template and returns the
 * component found on its root. Awake publishes that component as instance_, which the static
 * lookups consult first, building or choosing a fixed sprite path only while it is null.
 */
#include "screens/image_manager.h"

#include "game/game_setting.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "screens/ball_skins.h"
#include "screens/selection_sprites.h"

void ImageManager::Register() {
  if (engine::Templates::IsComponentRegistered("ImageManager")) return;
  engine::Templates::RegisterComponent<ImageManager>("ImageManager", [](ImageManager& m, engine::PropertyReader& r) {
    r.Get("ballsSprites", m.ballsSprites);
    r.Get("propSprites", m.propSprites);
    r.Get("RedPacketSprite", m.RedPacketSprite);
    r.Get("DiamondSprite", m.DiamondSprite);
    r.Get("haveLockArrowSprite", m.haveLockArrowSprite);
    r.Get("unLockArrowSprite", m.unLockArrowSprite);
  });
}

ImageManager* ImageManager::Create() {
  Register();
  engine::GameObject* root = engine::Templates::Instantiate(kTemplate, nullptr);
  ImageManager* manager = root ? root->GetComponent<ImageManager>() : nullptr;
  if (!manager) engine::Log::Error(std::string("ImageManager: no catalogue template ") + kTemplate);
  return manager;
}

std::string ImageManager::BallSprite(int index) {
  return instance_ ? instance_->GetSpriteByBallIndex(index) : ball_skins::SpritePath(index);
}

std::string ImageManager::PropSprite(PropsType type) {
  // The + 1 cancels the - 1 in FromList, so an enum value of 2 reads propSprites[2] when the list
  // is that long.
  return instance_ ? instance_->GetPropSpriteById(static_cast<int>(type) + 1) : "Sprites/prop_" + PropsTypeName(type);
}

std::string ImageManager::LockArrowSprite(bool locked) {
  if (instance_) return locked ? instance_->haveLockArrowSprite : instance_->unLockArrowSprite;
  return locked ? SelectionSprites::haveLockArrowSprite : SelectionSprites::unLockArrowSprite;
}

void ImageManager::BindFields() { Bind("imageBlock", imageBlock); }

void ImageManager::Awake() { instance_ = this; }

void ImageManager::OnDestroy() {
  // Another catalogue may have replaced instance_ in its own Awake, and destroying the older one
  // must not clear the newer pointer.
  if (instance_ == this) instance_ = nullptr;
}

std::string ImageManager::FromList(const std::vector<std::string>& list, int oneBased) {
  if (list.empty()) return "";
  const int index = oneBased - 1;
  // With three entries, 3 reads index 2, while 0 and 4 both give the first entry. front() is valid
  // because the empty list has already returned.
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : list.front();
}

std::string ImageManager::GetSpriteByBlockType(int type) const {
  const std::string name = std::to_string(type);
  engine::GameObject* child = imageBlock ? imageBlock->Find(name) : nullptr;
  auto* sprite = child ? child->GetComponent<engine::SpriteRenderer>() : nullptr;
  // A null imageBlock, a missing child, a child without a renderer and an empty path all fall
  // through to the same tip and error.
  if (sprite && !sprite->sprite.empty()) return sprite->sprite;
  const std::string message = name + "类型的砖块没有";
  GameSetting::ShowTips(message);
  engine::Log::Error(message);
  return "";
}
