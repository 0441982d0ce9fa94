#pragma once
// Pieces of the abroad red-packet dialog: the payment-method pictures by
// device language (Red1AbroadPayImg), the strip that scrolls them
// (Red1IconMove), and a background image that covers the whole screen
// whatever its shape (RedPacketImageAutoSize).
#include <functional>
#include <string>
#include <vector>

#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/templates.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"

class Red1AbroadPayImg : public engine::TemplateController {
 public:
  static constexpr const char* kResource = "Red1AbroadPayImg";
  // Loaded from kResource on first use and kept across scene loads; null
  // when the resource is missing.
  static Red1AbroadPayImg* Instance();
  // The device language as the library table names it ("JP", "PT", ...);
  // empty: "EN".
  static std::function<std::string()>& nativeLanguage();

  engine::Image *PayPayIcon = nullptr, *GooglePlayIcon = nullptr, *NubackIcon = nullptr, *BancoIcon = nullptr,
                *MoMoIcon = nullptr, *ZaloIcon = nullptr, *GCashIcon = nullptr, *PayMayaIcon = nullptr,
                *OVOIcon = nullptr, *DANAIcon = nullptr, *GojekIcon = nullptr, *LinkAjaIcon = nullptr,
                *TrueMoneyIcon = nullptr, *KPlusIcon = nullptr, *AirPay = nullptr;
  std::vector<engine::Image*> JapanPayIcon, KRPayIcon;

  void BindFields() override;
  void OnDestroy() override;
  // PayPay and Google Play, then the language's own methods.
  std::vector<engine::Image*> GetNeedShowImgList() const;
};

class Red1IconMove : public engine::Component {
 public:
  std::vector<engine::RectTransform*> transformList;
  std::vector<engine::Image*> iconList;
  float maxMoveDistance = 0;
  float moveSpeed = 200;
  bool isStartMove = true;
  std::vector<engine::Image*> needChangeList;

  void Awake() override;
  void Update() override;
};

class RedPacketImageAutoSize : public engine::Component {
 public:
  void Start() override;

  // The size that makes a picture of `picture` cover a root of `root`.
  static engine::Vec2 CoverSize(engine::Vec2 root, engine::Vec2 picture);

 private:
  engine::Routine Fit();
  engine::Image* _image = nullptr;
};

// Registers the types above for templates; idempotent.
void RegisterRedPacketWidgets();
