// What tweens animate: generic values, texts, rotations, paths and punches,
// and the transform shortcuts built on them.
#include <algorithm>
#include <cmath>

#include "platform/random.h"
#include "platform/tween_core.h"

namespace engine {

namespace tween_detail {
namespace {

// Arithmetic per value type. Interpolation answers the end points exactly at
// e = 0 and e = 1 so a finished tween leaves exactly its end value.
float Mix(float a, float b, double e) { return e == 1 ? b : e == 0 ? a : static_cast<float>(a + (b - a) * e); }
// Rounds to the nearest whole number, so Mix(0, 10, 0.26) gives 2.6 and then 3. The difference is
// taken in double because b - a can overflow an int; a double holds both ends exactly, so e = 0
// and e = 1 need no special case.
int Mix(int a, int b, double e) { return static_cast<int>(std::lround(a + (static_cast<double>(b) - a) * e)); }
Vec2 Mix(Vec2 a, Vec2 b, double e) { return {Mix(a.x, b.x, e), Mix(a.y, b.y, e)}; }
Vec3 Mix(Vec3 a, Vec3 b, double e) { return {Mix(a.x, b.x, e), Mix(a.y, b.y, e), Mix(a.z, b.z, e)}; }
Color Mix(Color a, Color b, double e) { return {Mix(a.r, b.r, e), Mix(a.g, b.g, e), Mix(a.b, b.b, e), Mix(a.a, b.a, e)}; }

float Plus(float a, float b) { return a + b; }
int Plus(int a, int b) { return a + b; }
Vec2 Plus(Vec2 a, Vec2 b) { return a + b; }
Vec3 Plus(Vec3 a, Vec3 b) { return a + b; }
Color Plus(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }

// (b - a) × k: what Incremental loops add per cycle.
float Step(float a, float b, int k) { return (b - a) * static_cast<float>(k); }
int Step(int a, int b, int k) { return (b - a) * k; }
Vec2 Step(Vec2 a, Vec2 b, int k) { return (b - a) * static_cast<float>(k); }
Vec3 Step(Vec3 a, Vec3 b, int k) { return (b - a) * static_cast<float>(k); }
Color Step(Color a, Color b, int k) {
  float f = static_cast<float>(k);
  return {(b.r - a.r) * f, (b.g - a.g) * f, (b.b - a.b) * f, (b.a - a.a) * f};
}

// Animates one value between start_ and end_. Either Startup or ApplyFrom must fill both before
// Apply runs; until then they are default values of T.
template <class T>
class ValueCore : public Core {
 public:
  ValueCore(std::function<T()> g, std::function<void(T)> s, T end)
      : getter_(std::move(g)), setter_(std::move(s)), endParam_(end) {}

  void Startup() override {
    start_ = getter_ ? getter_() : T{};
    end_ = relative ? Plus(start_, endParam_) : endParam_;
    AdjustEnd();
  }

  // Swaps the roles: the current value becomes the end and the parameter the start. With a current
  // value of 10, a parameter of 2 runs 2 to 10, and a relative one runs 12 to 10.
  bool ApplyFrom(bool rel) override {
    T now = getter_ ? getter_() : T{};
    start_ = rel ? Plus(now, endParam_) : endParam_;
    end_ = now;
    // Shown at once, so the object doesn't stay at its old value until the first Apply.
    if (setter_) setter_(start_);
    return true;
  }

  void Apply(int cycle, double frac, bool) override {
    if (!OwnTargetAlive() || !setter_) return;
    T v = Mix(start_, end_, EaseAt(Directed(cycle, frac)));
    // Shifts the whole cycle by the distance already covered. For 0 to 10 with a linear ease,
    // cycle 2 at frac 0.5 gives 5 + 20 = 25.
    if (loopType == LoopType::Incremental && cycle > 0) v = Plus(v, Step(start_, end_, cycle));
    setter_(v);
  }

 protected:
  virtual void AdjustEnd() {}
  std::function<T()> getter_;
  std::function<void(T)> setter_;
  T endParam_;
  T start_{}, end_{};
};

// A single angle in degrees. Only the end is adjusted, during Startup, so interpolation and
// looping are those of ValueCore.
class RotateCore : public ValueCore<float> {
 public:
  RotateCore(std::function<float()> g, std::function<void(float)> s, float end, RotateMode mode)
      : ValueCore(std::move(g), std::move(s), end), mode_(mode) {}

 private:
  void AdjustEnd() override {
    // A relative end or another mode keeps the full distance, so 0 to 720 makes two whole turns.
    if (relative || mode_ != RotateMode::Fast) return;
    // fmod leaves a delta between -360 and 360, so one correction by 360 brings it within
    // -180..180. From 350 to 10 the difference is -340, which becomes 20, and the end becomes 370.
    float delta = std::fmod(end_ - start_, 360.0f);
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    // Keep the exact end angle whenever it already is the short way round.
    if (std::abs(delta - (end_ - start_)) > 1e-4f) end_ = start_ + delta;
  }
  RotateMode mode_;
};

// Byte offset of every code point of `s`, plus s.size() at the end.
void CodePoints(const std::string& s, std::vector<size_t>& out) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte character
  // followed by a one-byte one gives 0, 2, 3. An empty string gives just 0, so out.size() - 1 is
  // the number of code points.
  out.clear();
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
  out.push_back(s.size());
}

// Reveals end_ from the left, counting code points; the part not yet revealed is filled with
// random characters or taken from the start text. Startup must run before Apply, which subtracts 1
// from the size of startOffsets_, empty until then.
class TextCore : public Core {
 public:
  TextCore(std::function<std::string()> g, std::function<void(const std::string&)> s, std::string end,
           ScrambleMode mode, std::string custom)
      : getter_(std::move(g)), setter_(std::move(s)), end_(std::move(end)), mode_(mode) {
    switch (mode_) {
      case ScrambleMode::All: chars_ = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"; break;
      case ScrambleMode::Uppercase: chars_ = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"; break;
      case ScrambleMode::Lowercase: chars_ = "abcdefghijklmnopqrstuvwxyz"; break;
      case ScrambleMode::Numerals: chars_ = "0123456789"; break;
      case ScrambleMode::Custom: chars_ = std::move(custom); break;
      default: break;
    }
    // Without characters to draw from, scrambling is switched off, since Apply would otherwise
    // pick from an empty set. This covers an empty custom set too.
    if (chars_.empty()) mode_ = ScrambleMode::None;
    CodePoints(chars_, charOffsets_);
    CodePoints(end_, endOffsets_);
  }

  void Startup() override {
    start_ = getter_ ? getter_() : std::string();
    CodePoints(start_, startOffsets_);
  }

  void Apply(int cycle, double frac, bool) override {
    if (!OwnTargetAlive() || !setter_) return;
    // Eases may overshoot, and a value outside 0..1 would index past the ends of endOffsets_.
    double e = std::clamp(EaseAt(Directed(cycle, frac)), 0.0, 1.0);
    size_t total = endOffsets_.size() - 1;
    // The small addition keeps a product that falls just short of a whole number from losing a
    // character. With 10 code points, e = 0.35 gives 3.5 and shows 3.
    size_t shown = e >= 1 ? total : std::min(total, static_cast<size_t>(std::floor(e * total + 1e-9)));
    // Cuts at a code point's byte offset, so a multi-byte character is not split.
    text_.assign(end_, 0, endOffsets_[shown]);
    if (mode_ != ScrambleMode::None) {
      // charOffsets_ holds one entry more than there are characters. k + 1 must stay a valid
      // index, so this relies on Range leaving out its upper bound.
      int choices = static_cast<int>(charOffsets_.size()) - 1;
      for (size_t i = shown; i < total; ++i) {
        int k = Random::Range(0, choices);
        text_.append(chars_, charOffsets_[k], charOffsets_[k + 1] - charOffsets_[k]);
      }
    } else if (startOffsets_.size() - 1 > shown) {
      text_.append(start_, startOffsets_[shown], std::string::npos);
    }
    setter_(text_);
  }

 private:
  std::function<std::string()> getter_;
  std::function<void(const std::string&)> setter_;
  std::string start_, end_, chars_, text_;
  std::vector<size_t> startOffsets_, endOffsets_, charOffsets_;
  ScrambleMode mode_;
};

class PathCore : public Core {
 public:
  PathCore(std::function<Vec3()> g, std::function<void(Vec3)> s, std::vector<Vec3> points, PathType type)
      : getter_(std::move(g)), setter_(std::move(s)), waypoints_(std::move(points)), type_(type) {}

  void Startup() override {
    start_ = getter_ ? getter_() : Vec3{};
    // Each waypoint is an offset from the start, not from the one before it: start 5 with offsets
    // 1 and 2 gives 6 and 7.
    if (relative)
      for (Vec3& p : waypoints_) p = p + start_;
  }

  void Apply(int cycle, double frac, bool) override {
    if (!OwnTargetAlive() || !setter_) return;
    double e = EaseAt(Directed(cycle, frac));
    Vec3 v = e == 1 && !waypoints_.empty() ? waypoints_.back() : PathPoint(start_, waypoints_, type_, e);
    if (loopType == LoopType::Incremental && cycle > 0 && !waypoints_.empty())
      v = v + (waypoints_.back() - start_) * static_cast<float>(cycle);
    setter_(v);
  }

 private:
  std::function<Vec3()> getter_;
  std::function<void(Vec3)> setter_;
  std::vector<Vec3> waypoints_;
  PathType type_;
  Vec3 start_{};
};

// Swings around the start value in vibrato_ full sine waves whose height shrinks linearly to
// nothing.
class PunchCore : public Core {
 public:
  PunchCore(std::function<Vec3()> g, std::function<void(Vec3)> s, Vec3 punch, int vibrato, float elasticity)
      : getter_(std::move(g)),
        setter_(std::move(s)),
        punch_(punch),
        vibrato_(std::max(1, vibrato)),
        elasticity_(std::clamp(elasticity, 0.0f, 1.0f)) {}

  void Startup() override { start_ = getter_ ? getter_() : Vec3{}; }

  void Apply(int cycle, double frac, bool) override {
    if (!OwnTargetAlive() || !setter_) return;
    double e = EaseAt(Directed(cycle, frac));
    // Both ends show exactly the start value. This also catches eases that overshoot past 1, where
    // 1 - e would turn negative and flip the swing.
    if (e <= 0 || e >= 1) {
      setter_(start_);
      return;
    }
    // With one wave, e = 0.25 gives a sine of 1 and 0.75 of the punch. At e = 0.75 the sine is -1,
    // and elasticity 0.5 with the remaining 0.25 gives -0.125 of it.
    double wave = std::sin(2 * 3.14159265358979323846 * vibrato_ * e);
    if (wave < 0) wave *= elasticity_;
    setter_(start_ + punch_ * static_cast<float>(wave * (1 - e)));
  }

 private:
  std::function<Vec3()> getter_;
  std::function<void(Vec3)> setter_;
  Vec3 punch_;
  int vibrato_;
  float elasticity_;
  Vec3 start_{};
};

// Common settings of a fresh tween, then registration.
Tween Make(std::unique_ptr<Core> core, float duration, Ref<Object> target = {}) {
  core->duration = std::max(0.0f, duration);
  core->ease = DefaultEase();
  core->autoKill = DefaultAutoKill();
  if (target) {
    core->hasTarget = true;
    core->target = std::move(target);
  }
  return Tween(Register(std::move(core)));
}

template <class T>
Tween MakeValue(std::function<T()> g, std::function<void(T)> s, T end, float duration, Ref<Object> target = {}) {
  return Make(std::make_unique<ValueCore<T>>(std::move(g), std::move(s), end), duration, std::move(target));
}

// Getter and setter of one transform property, safe once the object is gone.
template <class T, class Get, class Set>
std::pair<std::function<T()>, std::function<void(T)>> Prop(Transform& t, Get get, Set set) {
  // The closures hold a Ref and fetch the transform again on each call, because a captured
  // Transform& would dangle. Once the object is gone, the getter answers T{} and the setter does
  // nothing.
  Ref<GameObject> g(t.gameObject());
  return {[g, get]() -> T {
            GameObject* o = g.get();
            return o ? get(o->transform()) : T{};
          },
          [g, set](T v) {
            if (GameObject* o = g.get()) set(o->transform(), v);
          }};
}

template <class T, class Get, class Set>
Tween TransformTween(Transform& t, T end, float duration, Get get, Set set) {
  auto [g, s] = Prop<T>(t, get, set);
  // The object is also the tween's target: Apply then stops as soon as destruction is pending,
  // which the setter from Prop doesn't check.
  return MakeValue<T>(std::move(g), std::move(s), end, duration, Ref<Object>(t.gameObject()));
}

}  // namespace
}  // namespace tween_detail

using namespace tween_detail;

// This and the overloads below attach no target, so Apply has no object to check: whatever the
// callbacks capture must stay valid while the tween can run.
Tween DOTween::ToValue(std::function<float()> g, std::function<void(float)> s, float end, float duration) {
  return MakeValue<float>(std::move(g), std::move(s), end, duration);
}
Tween DOTween::ToValue(std::function<int()> g, std::function<void(int)> s, int end, float duration) {
  return MakeValue<int>(std::move(g), std::move(s), end, duration);
}
Tween DOTween::ToValue(std::function<Vec2()> g, std::function<void(Vec2)> s, Vec2 end, float duration) {
  return MakeValue<Vec2>(std::move(g), std::move(s), end, duration);
}
Tween DOTween::ToValue(std::function<Vec3()> g, std::function<void(Vec3)> s, Vec3 end, float duration) {
  return MakeValue<Vec3>(std::move(g), std::move(s), end, duration);
}
Tween DOTween::ToValue(std::function<Color()> g, std::function<void(Color)> s, Color end, float duration) {
  return MakeValue<Color>(std::move(g), std::move(s), end, duration);
}

Tween DOTween::ToText(std::function<std::string()> getter, std::function<void(const std::string&)> setter,
                      std::string endValue, float duration, ScrambleMode scramble, std::string scrambleChars) {
  return Make(std::make_unique<TextCore>(std::move(getter), std::move(setter), std::move(endValue), scramble,
                                         std::move(scrambleChars)),
              duration);
}

Tween DOTween::ToVirtual(float from, float to, float duration, std::function<void(float)> onValue) {
  return MakeValue<float>([from] { return from; }, std::move(onValue), to, duration);
}

// ---------------------------------------------------------------- transform shortcuts

namespace {
Vec3 WorldPos(Transform& x) { return x.position(); }
void SetWorldPos(Transform& x, Vec3 v) { x.position(v); }
Vec3 LocalPos(Transform& x) { return x.localPosition(); }
void SetLocalPos(Transform& x, Vec3 v) { x.localPosition(v); }
Vec3 Scale(Transform& x) { return x.localScale(); }
void SetScale(Transform& x, Vec3 v) { x.localScale(v); }

using Get3 = Vec3 (*)(Transform&);
using Set3 = void (*)(Transform&, Vec3);

Tween Whole(Transform& t, Vec3 to, float duration, Get3 get, Set3 set) {
  return TransformTween<Vec3>(t, to, duration, get, set);
}

// x and y of a Vec3 property, z left as it is.
Tween Plane(Transform& t, Vec2 to, float duration, Get3 get, Set3 set) {
  return TransformTween<Vec2>(
      t, to, duration, [get](Transform& x) { return get(x).xy(); },
      [get, set](Transform& x, Vec2 v) { set(x, {v.x, v.y, get(x).z}); });
}

// One axis (0: x, 1: y) of a Vec3 property.
Tween Axis(Transform& t, float to, float duration, int axis, Get3 get, Set3 set) {
  return TransformTween<float>(
      t, to, duration, [get, axis](Transform& x) { return axis == 0 ? get(x).x : get(x).y; },
      [get, set, axis](Transform& x, float f) {
        // Reads the whole vector at the time of the call and changes one component, so an x tween
        // and a y tween can run on the same object together.
        Vec3 v = get(x);
        (axis == 0 ? v.x : v.y) = f;
        set(x, v);
      });
}
}  // namespace

Tween DOMove(Transform& t, Vec3 to, float duration) { return Whole(t, to, duration, WorldPos, SetWorldPos); }
Tween DOMove(Transform& t, Vec2 to, float duration) { return Plane(t, to, duration, WorldPos, SetWorldPos); }
Tween DOMoveX(Transform& t, float to, float duration) { return Axis(t, to, duration, 0, WorldPos, SetWorldPos); }
Tween DOMoveY(Transform& t, float to, float duration) { return Axis(t, to, duration, 1, WorldPos, SetWorldPos); }
Tween DOLocalMove(Transform& t, Vec3 to, float duration) { return Whole(t, to, duration, LocalPos, SetLocalPos); }
Tween DOLocalMove(Transform& t, Vec2 to, float duration) { return Plane(t, to, duration, LocalPos, SetLocalPos); }
Tween DOLocalMoveX(Transform& t, float to, float duration) {
  return Axis(t, to, duration, 0, LocalPos, SetLocalPos);
}
Tween DOLocalMoveY(Transform& t, float to, float duration) {
  return Axis(t, to, duration, 1, LocalPos, SetLocalPos);
}
Tween DOScale(Transform& t, float to, float duration) { return Whole(t, {to, to, to}, duration, Scale, SetScale); }
Tween DOScale(Transform& t, Vec3 to, float duration) { return Whole(t, to, duration, Scale, SetScale); }
Tween DOScaleX(Transform& t, float to, float duration) { return Axis(t, to, duration, 0, Scale, SetScale); }
Tween DOScaleY(Transform& t, float to, float duration) { return Axis(t, to, duration, 1, Scale, SetScale); }

namespace {
Tween Rotate(Transform& t, float to, float duration, RotateMode mode, bool local) {
  // The lambdas differ in type, but both Prop calls answer the same pair of std::function, which
  // lets the conditional choose between them.
  auto [g, s] = local ? Prop<float>(
                            t, [](Transform& x) { return x.localRotation(); },
                            [](Transform& x, float v) { x.localRotation(v); })
                      : Prop<float>(
                            t, [](Transform& x) { return x.rotation(); }, [](Transform& x, float v) { x.rotation(v); });
  return Make(std::make_unique<RotateCore>(std::move(g), std::move(s), to, mode), duration,
              Ref<Object>(t.gameObject()));
}

Tween Path(Transform& t, std::vector<Vec3> waypoints, float duration, PathType type, bool local) {
  auto [g, s] = local ? Prop<Vec3>(t, LocalPos, SetLocalPos) : Prop<Vec3>(t, WorldPos, SetWorldPos);
  return Make(std::make_unique<PathCore>(std::move(g), std::move(s), std::move(waypoints), type), duration,
              Ref<Object>(t.gameObject()));
}
}  // namespace

Tween DORotate(Transform& t, float toDegrees, float duration, RotateMode mode) {
  return Rotate(t, toDegrees, duration, mode, false);
}

Tween DOLocalRotate(Transform& t, float toDegrees, float duration, RotateMode mode) {
  return Rotate(t, toDegrees, duration, mode, true);
}

Tween DOPunchScale(Transform& t, Vec3 punch, float duration, int vibrato, float elasticity) {
  auto [g, s] = Prop<Vec3>(t, Scale, SetScale);
  return Make(std::make_unique<PunchCore>(std::move(g), std::move(s), punch, vibrato, elasticity), duration,
              Ref<Object>(t.gameObject()));
}

Tween DOPath(Transform& t, std::vector<Vec3> waypoints, float duration, PathType type) {
  return Path(t, std::move(waypoints), duration, type, false);
}

Tween DOLocalPath(Transform& t, std::vector<Vec3> waypoints, float duration, PathType type) {
  return Path(t, std::move(waypoints), duration, type, true);
}

// Position at fraction pf of the path. Polylines and Catmull-Rom divide it by chord length; the
// Bézier kinds use it as the curve parameter.
Vec3 PathPoint(Vec3 start, const std::vector<Vec3>& wp, PathType type, float pf) {
  if (wp.empty()) return start;
  double p = pf;
  // One control point and the end. At 0.5 the weights are 0.25, 0.5 and 0.25.
  if (type == PathType::QuadraticBezier && wp.size() == 2) {
    float u = static_cast<float>(p), v = 1 - u;
    return start * (v * v) + wp[0] * (2 * v * u) + wp[1] * (u * u);
  }
  // Two control points and the end; at 0.5 the weights are 0.125, 0.375, 0.375 and 0.125.
  if (type == PathType::CubicBezier && wp.size() == 3) {
    float u = static_cast<float>(p), v = 1 - u;
    return start * (v * v * v) + wp[0] * (3 * v * v * u) + wp[1] * (3 * v * u * u) + wp[2] * (u * u * u);
  }
  // Point k of the path: the start, then the waypoints.
  const size_t n = wp.size() + 1;
  auto at = [&](size_t k) { return k == 0 ? start : wp[k - 1]; };
  auto len = [&](size_t k) {  // chord k → k + 1
    Vec3 d = at(k + 1) - at(k);
    return std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y +
                     static_cast<double>(d.z) * d.z);
  };
  double total = 0;
  // Progress is shared out by length, not per waypoint. With points at 0, 1 and 4 the total is 4;
  // pf = 0.5 wants 2, passes the first chord of 1, and lands a third along the second, at 2.
  for (size_t k = 0; k + 1 < n; ++k) total += len(k);
  if (total <= 0) return p < 1 ? start : wp.back();
  // Find the chord that distance p × total falls on (the Bézier kinds with the
  // wrong number of points fall back to the polyline).
  double want = p * total;
  size_t seg = 0;
  double l = len(0);
  // Stops at the last chord, so pf above 1 leaves u above 1 there, and a negative pf stays on the
  // first chord with u below 0.
  while (seg + 2 < n && want > l) {
    want -= l;
    l = len(++seg);
  }
  // Repeated points make a chord without length; its two ends are the same place.
  if (l <= 0) return at(seg + 1);
  double u = want / l;
  Vec3 a = at(seg), b = at(seg + 1);
  if (type != PathType::CatmullRom || u < 0 || u > 1) {
    // Straight, and before or after the path the end chords extend.
    return a + (b - a) * static_cast<float>(u);
  }
  // Catmull-Rom through a and b; the path's ends mirror their neighbour.
  Vec3 before = seg > 0 ? at(seg - 1) : a * 2 - b;
  Vec3 after = seg + 2 < n ? at(seg + 2) : b * 2 - a;
  float t = static_cast<float>(u), t2 = t * t, t3 = t2 * t;
  // The uniform Catmull-Rom cubic: t = 0 gives a and t = 1 gives b, so adjoining chords meet. u is
  // a fraction of the straight chord, so speed along a bend is only roughly even.
  return (a * 2 + (b - before) * t + (before * 2 - a * 5 + b * 4 - after) * t2 +
          (a * 3 - before - b * 3 + after) * t3) *
         0.5f;
}

}  // namespace engine
