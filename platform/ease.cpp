/*
 * Computes easing curves as plain functions of progress, with no state kept between calls.
 * EaseValue settles both ends itself, evaluates the simple curves inline in double precision and
 * hands the elastic, back, bounce and flash families to helpers. NaN parameters select a family's
 * default, and the result is narrowed to float only at the end.
 */
#include "platform/ease.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPiD;

// Four parabolas that meet at height 1. As 7.5625 is 2.75 squared, the first is (2.75t)² and
// reaches 1 at t = 1/2.75. The next bottoms out at 0.75 when t = 1.5/2.75, and half a unit later
// is back at 0.25 + 0.75 = 1; the last two dip to 0.9375 and 0.984375.
double OutBounce(double t) {
  constexpr double n = 7.5625, d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}

double Elastic(Ease ease, double t, double amplitude, double period) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const bool inOut = ease == Ease::InOutElastic;
  // The NaN test and the `<= 0` test both lead to the default, so the division by p below is never
  // by zero.
  double p = std::isnan(period) || period <= 0 ? (inOut ? 0.45 : 0.3) : period;
  double a = std::isnan(amplitude) ? 1 : amplitude;
  double s;
  // An amplitude under 1 could not reach the end value, and asin(1 / a) would have no real answer.
  // With a = 1 the general formula gives the same p / 4.
  if (a < 1) {
    a = 1;
    s = p / 4;
  } else {
    // This phase shift makes a * wave(0) equal -1, so OutElastic starts at -1 + 1 = 0.
    s = p / kTwoPi * std::asin(1 / a);
  }
  auto wave = [&](double u) { return std::sin((u - s) * kTwoPi / p); };
  switch (ease) {
    case Ease::InElastic: return -(a * std::pow(2, 10 * (t - 1)) * wave(t - 1));
    case Ease::OutElastic: return a * std::pow(2, -10 * t) * wave(t) + 1;
    default: {
      // Maps t to [-1, 1]; both halves give 0.5 at u = 0, so they join without a jump.
      double u = 2 * t - 1;
      if (u < 0) return -0.5 * a * std::pow(2, 10 * u) * wave(u);
      return 0.5 * a * std::pow(2, -10 * u) * wave(u) + 1;
    }
  }
}

// The cubic goes below 0 while t < s / (s + 1), about 0.63 for the default, and dips to roughly
// -0.1. OutBack is the same curve turned around, passing 1 before settling.
double Back(Ease ease, double t, double overshoot) {
  double s = std::isnan(overshoot) ? kDefaultBackOvershoot : overshoot;
  switch (ease) {
    case Ease::InBack: return t * t * ((s + 1) * t - s);
    case Ease::OutBack: {
      double u = t - 1;
      return u * u * ((s + 1) * u + s) + 1;
    }
    default: {
      s *= 1.525;
      double u = 2 * t;
      if (u < 1) return 0.5 * (u * u * ((s + 1) * u - s));
      u -= 2;
      return 0.5 * (u * u * ((s + 1) * u + s) + 2);
    }
  }
}

double FlashShape(Ease ease, double u) {
  switch (ease) {
    case Ease::InFlash: return u * u;
    case Ease::OutFlash: return 1 - (1 - u) * (1 - u);
    case Ease::InOutFlash: return u < 0.5 ? 2 * u * u : 1 - 2 * (1 - u) * (1 - u);
    default: return u;
  }
}

double FlashEase(Ease ease, double t, double overshoot, double period) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  double want = std::isnan(overshoot) ? kDefaultBackOvershoot : overshoot;
  // The default 1.70158 rounds to 2 and is raised to 3. An odd count makes the last step a forward
  // one, which ends at 1.
  int steps = std::max(1, static_cast<int>(std::lround(want)));
  if (steps % 2 == 0) steps++;
  double p = std::isnan(period) ? 0 : std::clamp(period, -1.0, 1.0);
  int returns = (steps - 1) / 2;
  double scaled = t * steps;
  // The min guards against t just below 1, where rounding in the product could give a step past
  // the last.
  int step = std::min(steps, static_cast<int>(std::floor(scaled)) + 1);  // 1-based
  double u = FlashShape(ease, scaled - (step - 1));
  // Depth of the k-th backward swing (1 = back to the start).
  auto depth = [&](int k) {
    double n = returns + 1;
    return p >= 0 ? 1 - p * k / n : 1 + p * (n - k) / n;
  };
  if (step == 1) return u;
  // Even steps fall from 1 by their depth; the odd step after climbs back from that same low
  // point, so the curve has no jumps. With 3 steps and period 0, Flash at t = 0.5 is halfway
  // through step 2 and gives 1 - 0.5 = 0.5.
  if (step % 2 == 0) return 1 - depth(step / 2) * u;
  double d = depth((step - 1) / 2);
  return 1 - d + d * u;
}

}  // namespace

float EaseValue(Ease ease, float tf, float overshootOrAmplitude, float period) {
  double t = tf;
  // The exact ends matter for curves that only come near them: InExpo's formula gives 2^-10 at t =
  // 0, not 0.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  double r;
  switch (ease) {
    case Ease::Linear: r = t; break;
    case Ease::InSine: r = 1 - std::cos(t * kPiD / 2); break;
    case Ease::OutSine: r = std::sin(t * kPiD / 2); break;
    case Ease::InOutSine: r = -(std::cos(kPiD * t) - 1) / 2; break;
    case Ease::InQuad: r = t * t; break;
    case Ease::OutQuad: r = t * (2 - t); break;
    case Ease::InOutQuad: r = t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2; break;
    case Ease::InCubic: r = t * t * t; break;
    case Ease::OutCubic: r = 1 - std::pow(1 - t, 3); break;
    case Ease::InOutCubic: r = t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; break;
    case Ease::InQuart: r = std::pow(t, 4); break;
    case Ease::OutQuart: r = 1 - std::pow(1 - t, 4); break;
    case Ease::InOutQuart: r = t < 0.5 ? 8 * std::pow(t, 4) : 1 - std::pow(-2 * t + 2, 4) / 2; break;
    case Ease::InQuint: r = std::pow(t, 5); break;
    case Ease::OutQuint: r = 1 - std::pow(1 - t, 5); break;
    case Ease::InOutQuint: r = t < 0.5 ? 16 * std::pow(t, 5) : 1 - std::pow(-2 * t + 2, 5) / 2; break;
    case Ease::InExpo: r = std::pow(2, 10 * t - 10); break;
    case Ease::OutExpo: r = 1 - std::pow(2, -10 * t); break;
    case Ease::InOutExpo:
      r = t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
      break;
    case Ease::InCirc: r = 1 - std::sqrt(1 - t * t); break;
    case Ease::OutCirc: r = std::sqrt(1 - (t - 1) * (t - 1)); break;
    case Ease::InOutCirc:
      r = t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2)) + 1) / 2;
      break;
    case Ease::InElastic:
    case Ease::OutElastic:
    case Ease::InOutElastic: r = Elastic(ease, t, overshootOrAmplitude, period); break;
    case Ease::InBack:
    case Ease::OutBack:
    case Ease::InOutBack: r = Back(ease, t, overshootOrAmplitude); break;
    // In-bounce is out-bounce mirrored in both time and value; InOutBounce squeezes one of each
    // into the two halves.
    case Ease::InBounce: r = 1 - OutBounce(1 - t); break;
    case Ease::OutBounce: r = OutBounce(t); break;
    case Ease::InOutBounce: r = t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2; break;
    case Ease::Flash:
    case Ease::InFlash:
    case Ease::OutFlash:
    case Ease::InOutFlash: r = FlashEase(ease, t, overshootOrAmplitude, period); break;
    default: r = t; break;
  }
  return static_cast<float>(r);
}

// The table is indexed by the enum's value, so its order must match Ease exactly. A value past the
// end gives "?".
const char* EaseName(Ease ease) {
  static const char* const names[] = {
      "Linear",     "InSine",     "OutSine",      "InOutSine",  "InQuad",     "OutQuad",      "InOutQuad",
      "InCubic",    "OutCubic",   "InOutCubic",   "InQuart",    "OutQuart",   "InOutQuart",   "InQuint",
      "OutQuint",   "InOutQuint", "InExpo",       "OutExpo",    "InOutExpo",  "InCirc",       "OutCirc",
      "InOutCirc",  "InElastic",  "OutElastic",   "InOutElastic", "InBack",   "OutBack",      "InOutBack",
      "InBounce",   "OutBounce",  "InOutBounce",  "Flash",      "InFlash",    "OutFlash",     "InOutFlash",
  };
  auto i = static_cast<size_t>(ease);
  return i < sizeof(names) / sizeof(names[0]) ? names[i] : "?";
}

}  // namespace engine
