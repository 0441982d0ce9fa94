#pragma once
// Easing curves: map a tween's progress t in [0, 1] to the fraction of the
// change applied. Every curve answers 0 at t = 0 and 1 at t = 1; back, elastic
// and bounce curves may leave [0, 1] in between.
//
// The classic Penner set, with two parameters whose meaning depends on the
// family (pass kEaseDefault for the family's usual value):
//   Back     overshoot s (default 1.70158; InOutBack scales it by 1.525).
//   Elastic  amplitude a (default 1; values below 1 count as 1) and period p
//            (default 0.3, and 0.45 for InOutElastic).
//   Flash    the value swings back and forth between start and end.
//            `overshoot` is the number of swings: it is rounded to the nearest
//            whole number and raised to the next odd one (default 1.70158 → 3),
//            so the curve always ends on the end value. The duration is cut into
//            that many equal steps: odd steps go toward the end, even steps go
//            back. `period` in [-1, 1] (default 0) sets how far the backward
//            steps go: 0 all the way to the start, > 0 weaker as the tween
//            progresses, < 0 stronger as it progresses (weak at first). Within a
//            step the motion is linear (Flash), accelerating (InFlash),
//            decelerating (OutFlash) or both (InOutFlash), quadratic.
#include <functional>
#include <limits>

namespace engine {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
  Flash, InFlash, OutFlash, InOutFlash,
};

// Marks "use the family's default" for the ease parameters.
inline constexpr float kEaseDefault = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kDefaultBackOvershoot = 1.70158f;

// A custom curve (an authored animation curve): t in [0, 1] → fraction.
using EaseFunction = std::function<float(float)>;

float EaseValue(Ease ease, float t, float overshootOrAmplitude = kEaseDefault, float period = kEaseDefault);

const char* EaseName(Ease ease);

}  // namespace engine
