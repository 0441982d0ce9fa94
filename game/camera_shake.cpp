/*
 * Moves the camera at random around its rest position for a set time. ShakeFor only writes the
 * shared statics, and the component's LateUpdate acts on them in the next frame it runs, so
 * callers need no pointer to the camera.
 */
#include "game/camera_shake.h"

#include "platform/random.h"

void CameraShake::ShakeFor(float forSeconds, float strength) {
  seconds = forSeconds;
  quake = strength;
  startShake = true;
  started = true;
}

void CameraShake::ResetStatics() {
  startShake = false;
  started = false;
  seconds = 0;
  quake = 0.2f;
}

CameraShake* CameraShake::EnsureOnMainCamera() {
  engine::GameObject* camera = engine::Scene::Current().Find(kCameraName);
  if (!camera) camera = engine::GameObject::Create(kCameraName);
  if (auto* shake = camera->GetComponent<CameraShake>()) return shake;
  return camera->AddComponent<CameraShake>();
}

void CameraShake::OnEnable() {
  // Taking the position again on a later activation could record a shaken position as the rest.
  if (hasRest_) return;
  camPOS = transform().position();
  hasRest_ = true;
}

namespace {

engine::Vec3 InsideUnitSphere() {
  // Draws from the cube until a point falls inside the sphere: (0.5, 0.5, 0.5) gives 0.75 and is
  // kept, (0.9, 0.9, 0) gives 1.62 and is drawn again.
  for (;;) {
    const engine::Vec3 p(engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f),
                         engine::Random::Range(-1.0f, 1.0f));
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1) return p;
  }
}

}  // namespace

void CameraShake::LateUpdate() {
  if (!startShake) return;
  transform().position(camPOS + InsideUnitSphere() * quake);
  if (!started) return;
  // Cleared so that one ShakeFor call sets one stop timer, not one per frame.
  started = false;
  // A newer shake runs its whole length: the stop of an older one is dropped.
  stop_.Kill();
  engine::Ref<CameraShake> self = this;
  stop_ = engine::DOTween::DelayedCall(seconds, [self] {
            startShake = false;
            if (self) self->transform().position(self->camPOS);
          }).SetTarget(gameObject());
}
