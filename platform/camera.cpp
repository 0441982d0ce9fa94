/*
 * Converts between screen pixels and world units around the camera's position, which maps to the
 * screen centre. Cameras join a shared list while enabled, and the main camera is picked from it.
 */
#include "platform/camera.h"

#include <algorithm>

#include "platform/application.h"

namespace engine {

namespace {
std::vector<Camera*>& LiveCameras() {
  static std::vector<Camera*> cams;
  return cams;
}
}  // namespace

float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

float Camera::worldPerPixel() const { return 2.0f * orthographicSize / static_cast<float>(Screen::height()); }

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  float k = worldPerPixel();
  Vec3 c = transform().position();
  return {c.x + (screen.x - Screen::width() * 0.5f) * k, c.y + (screen.y - Screen::height() * 0.5f) * k, screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  float k = worldPerPixel();
  Vec3 c = transform().position();
  return {(world.x - c.x) / k + Screen::width() * 0.5f, (world.y - c.y) / k + Screen::height() * 0.5f, world.z};
}

// The list is in enabling order, so a camera that is disabled and enabled again moves to the back.
Camera* Camera::main() {
  auto& cams = LiveCameras();
  for (Camera* c : cams)
    if (c->gameObject()->tag == "MainCamera") return c;
  return cams.empty() ? nullptr : cams.front();
}

void Camera::OnEnable() { LiveCameras().push_back(this); }
void Camera::OnDisable() {
  auto& cams = LiveCameras();
  cams.erase(std::remove(cams.begin(), cams.end(), this), cams.end());
}

}  // namespace engine
