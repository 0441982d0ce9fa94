#pragma once
// The desktop ad network's ads, drawn by the game in its own style:
//  - rewarded video and interstitial: the full-screen house ad window
//    (HouseAdWindow) with a countdown; a rewarded video pays when its
//    countdown runs out, its close button ends it at any time (early: a
//    dismiss without reward); an interstitial can be closed once its time
//    is up. The close button and the countdown share the top right corner
//    (the ring beside the button while both show, in its place otherwise);
//  - the banner: a strip along the bottom of the screen;
//  - the native ad: a strip in the window's native area it was shown for
//    (part of that window), else a medium-rectangle card at the place the
//    SDK was given.
// Every frame the views follow the network's state (DesktopAdNetwork::State);
// they hold no ad state of their own. The game stands still behind a
// full-screen ad (time scale 0), as a phone app does while the ad's own
// screen covers it. Main thread only.
#include <functional>
#include <optional>
#include <string>

#include "platform/scene.h"
#include "ui/ui_ctrl_base.h"
#include "ui/window_base.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine

class HouseAdCtrl : public orvia::uiframework::UICtrlBase {
 public:
  engine::Button* adBtn = nullptr;
  engine::Button* playBtn = nullptr;
  engine::Button* closeBtn = nullptr;
  engine::GameObject* countdownRing = nullptr;
  engine::Text* countdownText = nullptr;
  engine::Text* statusText = nullptr;
  engine::Text* hintText = nullptr;
  engine::GameObject* panel = nullptr;  // the ad's card
  void BindFields() override;
};

class HouseAdWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(HouseAdWindow)
  void OnLoadSuccess() override;
  // Shows the network's full-screen ad `showId` as it stands now.
  void Refresh();
  int showId = 0;
};

class DesktopAdViews : public engine::Component {
 public:
  // Sorting layer of the banner (above every window, below the reward
  // economy's panel and the full-screen ad, which hides it while it shows).
  static constexpr int kSortingLayer = 85;
  // The full-screen ad covers everything but the tips toast.
  static constexpr int kFullScreenSortingLayer = 95;
  static constexpr float kBannerHeight = 64;  // [reference units]

  // Creates the views' object (persistent) and registers the window's
  // controller; again returns the same views.
  static DesktopAdViews* Install();
  static DesktopAdViews* Instance() { return instance_; }

  // Game texts by their key ("{0}" marks the seconds); default: the key.
  static void SetLocalizer(std::function<std::string(const std::string&)> localize);
  static std::string Localize(const std::string& key);

  // The window area a native ad is shown over: kept hidden until the ad fills it.
  void SetNativeArea(engine::GameObject* area);

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void BuildOverlay();
  void BuildNativeCard();
  void SyncFullScreen();
  void SyncBanner(bool hidden);
  void SyncNative(bool hidden);

  engine::Ref<engine::GameObject> banner_, native_, nativeArea_;
  std::optional<float> pausedTimeScale_;  // the game's time scale while a full-screen ad is up
  std::string bannerUnit_;
  static inline DesktopAdViews* instance_ = nullptr;
};
