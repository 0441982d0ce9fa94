#pragma once
// Tweens: values animated over time by the frame loop.
//
//   DOMove(go->transform(), {0, 3, 0}, 0.6f).SetEase(Ease::OutBack).OnComplete([ref] { ... });
//   Sequence s = DOTween::Sequence();
//   s.Append(DOScale(t, 1.2f, 0.5f)).Join(DOLocalMoveY(t, 30, 0.1f)).AppendInterval(1.2f)
//    .AppendCallback([] { ... }).SetLoops(-1);
//   DOTween::DelayedCall(0.6f, [] { ... }).SetTarget(owner);
//
// Timing. Tweens advance in the frame loop's Update phase by the frame's scaled
// time (SetUpdate(true): unscaled time). A tween made before that phase moves in
// the same frame; one made during the tween pass (by a callback) starts in the
// next. A delay runs first; time left over from the frame that ends it goes to
// the tween. Start values are read when the delay ends (or when a sequence
// reaches the tween), so a move starts from wherever its object is by then.
// Times within 10 µs of a boundary count as reaching it, so 60 frames of 1/60 s
// end a 1 s tween on the 60th frame.
//
// Tweens belong to the main thread, like the scene they animate.
//
// Handles. Tween and Sequence are small value handles over an id: copying them
// is free, and once the tween is killed (finished with auto-kill, killed, its
// target destroyed, or Engine::Reset) every call on them does nothing and the
// queries answer false/0. They never dangle.
//
// Lifetime. A tween plays at once and, by default, is killed when it completes
// (SetAutoKill(false) keeps it for Restart()). A tween with a target (set by
// the DO* shortcuts, or SetTarget) is killed when the target is destroyed or
// its destruction is pending (an empty target counts as destroyed); then
// OnComplete does not run, OnKill does. The target is checked before every
// getter, setter and callback call, so these may use the target directly:
//   Tween DOFade(Image& img, float a, float d) {  // how the UI layer wraps To
//     return DOTween::To([&img] { return img.alpha(); }, [&img](float v) { img.alpha(v); }, a, d)
//         .SetTarget(&img);
//   }
// Other objects a callback touches should be reached through Refs.
//
// Callbacks, in order within one update: OnStart (once, before the first value
// is applied), OnUpdate, OnStepComplete (each loop), OnComplete, OnKill (when
// the tween dies, whatever the reason). A callback may create, kill, complete
// or restart any tween including its own; work the callback invalidated is
// skipped.
//
// Loops. SetLoops(n) plays n cycles (-1: forever). Restart jumps back to the
// start each cycle, Yoyo plays every other cycle backwards (mirroring the ease
// in time), Incremental adds the change once more each cycle. Incremental on a
// sequence behaves as Restart. A tween of 0 s (or under 10 µs) plays all its
// cycles at once, and only one when it loops forever.
//
// Sequences. Nested tweens and callbacks sit on the sequence's timeline and are
// driven by it only: the sequence's own settings (delay, loops, ease, time
// mode, pause) rule, a nested tween's delay shifts its place on the timeline,
// infinite loops of a nested tween count as one loop, and the control calls
// (Pause/Play/Kill/Complete/Restart) on a nested tween's handle are refused
// with a warning. Only tweens that have not started may be added, and only to
// a sequence that has not started. A sequence ease is Linear by default. A
// sequence without its own target is killed as soon as any object one of its
// nested tweens animates is destroyed; one with its own target lives on and
// skips the nested tweens whose object is gone.
//
// Complete(). Jumps to the end and runs the callbacks in between (sequence
// callbacks and nested OnComplete included, unless withCallbacks is false),
// then OnComplete. A tween that loops forever cannot complete: Complete() does
// nothing and Kill(true) just kills it.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ease.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace engine {

enum class LoopType { Restart, Yoyo, Incremental };
// Fast turns the short way round (at most 180°), FastBeyond360 goes the whole
// difference between the current and the end angle.
enum class RotateMode { Fast, FastBeyond360 };
// Characters shown for the not yet revealed part of a text tween.
enum class ScrambleMode { None, All, Uppercase, Lowercase, Numerals, Custom };
// Linear follows straight segments between the points at constant speed.
// CatmullRom runs a smooth curve through the points, giving each segment the
// share of the time its chord has of the whole. The Bézier kinds read the
// waypoints as control points then end point (quadratic: c, end; cubic:
// c1, c2, end) and follow the curve's own parameter.
enum class PathType { Linear, CatmullRom, QuadraticBezier, CubicBezier };

struct TweenId {
  uint32_t slot = 0;
  uint32_t gen = 0;  // 0: no tween
  bool operator==(const TweenId&) const = default;
};

namespace tween_detail {
using Callback = std::function<void()>;
// Implemented in tween.cpp; each looks the id up and does nothing on a dead id.
void SetEase(TweenId id, Ease ease, float overshoot, float period);
void SetEaseFunction(TweenId id, EaseFunction fn);
void SetDelay(TweenId id, float seconds);
void SetLoops(TweenId id, int loops, LoopType type);
void SetUpdate(TweenId id, bool unscaled);
void SetTarget(TweenId id, Ref<Object> target);
void SetAutoKill(TweenId id, bool on);
void SetRelative(TweenId id, bool on);
void SetLook(TweenId id);
void From(TweenId id, bool relative);
enum class Event { Start, Update, StepComplete, Complete, Kill };
void SetCallback(TweenId id, Event which, Callback fn);
void Complete(TweenId id, bool withCallbacks);
void Kill(TweenId id, bool complete);
void Restart(TweenId id, bool includeDelay);
void Pause(TweenId id);
void Play(TweenId id);
bool IsActive(TweenId id);
bool IsPlaying(TweenId id);
bool IsComplete(TweenId id);
bool IsNested(TweenId id);
float Duration(TweenId id, bool includeLoops);
float Elapsed(TweenId id, bool includeLoops);
float Delay(TweenId id);
int Loops(TweenId id);
int CompletedLoops(TweenId id);
Object* Target(TweenId id);
void SeqInsert(TweenId seq, TweenId child, float at, int mode);
void SeqInterval(TweenId seq, float seconds, bool prepend);
void SeqCallback(TweenId seq, float at, Callback fn, int mode);
}  // namespace tween_detail

// Operations shared by Tween and Sequence; setters return the handle itself so
// calls chain.
template <class Self>
class TweenHandle {
 public:
  TweenId id() const { return id_; }

  Self& SetEase(Ease ease) { return Do(tween_detail::SetEase, ease, kEaseDefault, kEaseDefault); }
  Self& SetEase(Ease ease, float overshoot) { return Do(tween_detail::SetEase, ease, overshoot, kEaseDefault); }
  Self& SetEase(Ease ease, float amplitude, float period) { return Do(tween_detail::SetEase, ease, amplitude, period); }
  Self& SetEase(EaseFunction curve) { return Do(tween_detail::SetEaseFunction, std::move(curve)); }
  // Ignored once the tween has started or is nested.
  Self& SetDelay(float seconds) { return Do(tween_detail::SetDelay, seconds); }
  Self& SetLoops(int loops, LoopType type = LoopType::Restart) { return Do(tween_detail::SetLoops, loops, type); }
  Self& SetUpdate(bool ignoreTimeScale) { return Do(tween_detail::SetUpdate, ignoreTimeScale); }
  Self& SetTarget(Ref<Object> target) { return Do(tween_detail::SetTarget, std::move(target)); }
  Self& SetAutoKill(bool autoKill = true) { return Do(tween_detail::SetAutoKill, autoKill); }
  // The end value counts from the start value. Before the tween starts only.
  Self& SetRelative(bool relative = true) { return Do(tween_detail::SetRelative, relative); }
  // Turns the tween around: the value jumps to the end value now and tweens
  // back to where it was. With relative, the jump is by the end value.
  Self& From(bool relative = false) { return Do(tween_detail::From, relative); }
  // Says the tween is a look: nothing but the picture reads what it animates
  // (a blink, a squash, a breathing button). While looks are frozen
  // (DOTween::FreezeLooks) such a tween that loops for ever and has no
  // callback, on it or nested in it, stands still.
  Self& SetLook() { return Do(tween_detail::SetLook); }

  Self& OnStart(tween_detail::Callback fn) { return On(tween_detail::Event::Start, std::move(fn)); }
  Self& OnUpdate(tween_detail::Callback fn) { return On(tween_detail::Event::Update, std::move(fn)); }
  Self& OnStepComplete(tween_detail::Callback fn) { return On(tween_detail::Event::StepComplete, std::move(fn)); }
  Self& OnComplete(tween_detail::Callback fn) { return On(tween_detail::Event::Complete, std::move(fn)); }
  Self& OnKill(tween_detail::Callback fn) { return On(tween_detail::Event::Kill, std::move(fn)); }

  void Complete(bool withCallbacks = true) const { tween_detail::Complete(id_, withCallbacks); }
  void Kill(bool complete = false) const { tween_detail::Kill(id_, complete); }
  // Back to the start (values included) and playing; with includeDelay the
  // delay runs again.
  void Restart(bool includeDelay = true) const { tween_detail::Restart(id_, includeDelay); }
  void Pause() const { tween_detail::Pause(id_); }
  void Play() const { tween_detail::Play(id_); }

  bool IsActive() const { return tween_detail::IsActive(id_); }  // alive (not killed)
  bool IsPlaying() const { return tween_detail::IsPlaying(id_); }  // alive, not paused, not complete
  bool IsComplete() const { return tween_detail::IsComplete(id_); }
  bool IsNested() const { return tween_detail::IsNested(id_); }
  float Duration(bool includeLoops = true) const { return tween_detail::Duration(id_, includeLoops); }
  float Elapsed(bool includeLoops = true) const { return tween_detail::Elapsed(id_, includeLoops); }
  float Delay() const { return tween_detail::Delay(id_); }
  int Loops() const { return tween_detail::Loops(id_); }
  int CompletedLoops() const { return tween_detail::CompletedLoops(id_); }
  Object* Target() const { return tween_detail::Target(id_); }
  explicit operator bool() const { return IsActive(); }
  bool operator==(const TweenHandle& o) const { return id_ == o.id_; }

 protected:
  TweenHandle() = default;
  explicit TweenHandle(TweenId id) : id_(id) {}
  template <class F, class... A>
  Self& Do(F f, A&&... a) {
    f(id_, std::forward<A>(a)...);
    return static_cast<Self&>(*this);
  }
  Self& On(tween_detail::Event e, tween_detail::Callback fn) {
    tween_detail::SetCallback(id_, e, std::move(fn));
    return static_cast<Self&>(*this);
  }
  TweenId id_;
};

class Tween : public TweenHandle<Tween> {
 public:
  Tween() = default;
  explicit Tween(TweenId id) : TweenHandle(id) {}
};

class Sequence : public TweenHandle<Sequence> {
 public:
  Sequence() = default;
  explicit Sequence(TweenId id) : TweenHandle(id) {}
  operator Tween() const { return Tween(id_); }  // NOLINT: a sequence nests like any tween

  // At the end of the timeline.
  Sequence& Append(const Tween& t) { return Insert_(t, 0, 0); }
  // At the same time as the last tween added (or the last interval's start).
  Sequence& Join(const Tween& t) { return Insert_(t, 0, 1); }
  Sequence& Insert(float atTime, const Tween& t) { return Insert_(t, atTime, 2); }
  // At the start, pushing everything else later by its length.
  Sequence& Prepend(const Tween& t) { return Insert_(t, 0, 3); }
  Sequence& AppendInterval(float seconds) { return Do(tween_detail::SeqInterval, seconds, false); }
  Sequence& PrependInterval(float seconds) { return Do(tween_detail::SeqInterval, seconds, true); }
  Sequence& AppendCallback(tween_detail::Callback fn) { return Cb(0, std::move(fn), 0); }
  Sequence& InsertCallback(float atTime, tween_detail::Callback fn) { return Cb(atTime, std::move(fn), 2); }
  Sequence& PrependCallback(tween_detail::Callback fn) { return Cb(0, std::move(fn), 3); }

 private:
  Sequence& Insert_(const Tween& t, float at, int mode) {
    tween_detail::SeqInsert(id_, t.id(), at, mode);
    return *this;
  }
  Sequence& Cb(float at, tween_detail::Callback fn, int mode) {
    tween_detail::SeqCallback(id_, at, std::move(fn), mode);
    return *this;
  }
};

// Values a generic tween can animate.
template <class T>
concept TweenValue = std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, Vec2> ||
                     std::is_same_v<T, Vec3> || std::is_same_v<T, Color>;

class DOTween {
 public:
  // Generic tween of any value reached through a getter and a setter (widget
  // alpha, fill amount, a counter shown as text...). The getter is read once,
  // when the tween starts; int tweens round to the nearest integer. Give the
  // widget as target (SetTarget) so the tween dies with it.
  template <class T, class G, class S>
    requires TweenValue<T>
  static Tween To(G getter, S setter, T endValue, float duration) {
    static_assert(std::is_same_v<std::decay_t<std::invoke_result_t<G&>>, T>,
                  "the end value must have the getter's type (write 1.0f, not 1, for a float)");
    return ToValue(std::function<T()>(std::move(getter)), std::function<void(T)>(std::move(setter)), endValue,
                   duration);
  }
  static Tween ToValue(std::function<float()> g, std::function<void(float)> s, float end, float duration);
  static Tween ToValue(std::function<int()> g, std::function<void(int)> s, int end, float duration);
  static Tween ToValue(std::function<Vec2()> g, std::function<void(Vec2)> s, Vec2 end, float duration);
  static Tween ToValue(std::function<Vec3()> g, std::function<void(Vec3)> s, Vec3 end, float duration);
  static Tween ToValue(std::function<Color()> g, std::function<void(Color)> s, Color end, float duration);

  // Text tween: writes `endValue` over the current text, one character (UTF-8
  // code point) after another; the rest shows the old text, or random
  // characters with a scramble mode (Custom draws from scrambleChars). Rich
  // text tags are not treated specially.
  static Tween ToText(std::function<std::string()> getter, std::function<void(const std::string&)> setter,
                      std::string endValue, float duration, ScrambleMode scramble = ScrambleMode::None,
                      std::string scrambleChars = {});

  // A tween of `duration` 0..∞ over nothing.
  static Tween ToVirtual(float from, float to, float duration, std::function<void(float)> onValue);

  // An empty sequence, playing (it starts on the next tween pass).
  static engine::Sequence Sequence();

  // Runs `callback` after `delay` seconds (of unscaled time with
  // ignoreTimeScale). With loops it runs at the end of each cycle. Give it a
  // target (SetTarget) so that it dies with its owner.
  static Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale = false);

  // Operations on every tween (nested ones excepted); each answers how many
  // tweens it touched. A tween's targets are its own target or, for a
  // sequence without one, the targets of its nested tweens.
  static int KillAll(bool complete = false);
  static int Kill(const Object* target, bool complete = false);
  static int Complete(const Object* target, bool withCallbacks = true);
  static int Pause(const Object* target);
  static int Play(const Object* target);
  static int Restart(const Object* target, bool includeDelay = true);
  static bool IsTweening(const Object* target);  // some tween of it is playing
  static int PlayingCount();  // tweens playing (not paused, not complete)
  static int ActiveCount();   // tweens alive, nested ones included

  // Advances every tween once, as the frame loop does each frame; for tools
  // and benchmarks that drive tweens without the loop.
  static void ManualUpdate(float deltaTime, float unscaledDeltaTime);

  // Freezes the endless looks (Tween::SetLook) or lets them play again. Only
  // for a process whose picture nobody sees and whose memory is put back
  // afterwards (the validation bot's trial of a shot): a frozen look keeps its
  // value, so it costs nothing a frame, and as nothing else reads that value
  // and it never ends or calls back, the game plays exactly as with it playing.
  static void FreezeLooks(bool frozen);
  static bool LooksFrozen();

  // Ease and auto-kill given to new tweens (OutQuad and true; Engine::Reset
  // restores them). Sequences start Linear.
  static Ease defaultEase();
  static void defaultEase(Ease ease);
  static bool defaultAutoKill();
  static void defaultAutoKill(bool on);
};

// Transform shortcuts. The target is the transform's object.
Tween DOMove(Transform& t, Vec3 to, float duration);
Tween DOMove(Transform& t, Vec2 to, float duration);  // keeps z
Tween DOMoveX(Transform& t, float to, float duration);
Tween DOMoveY(Transform& t, float to, float duration);
Tween DOLocalMove(Transform& t, Vec3 to, float duration);
Tween DOLocalMove(Transform& t, Vec2 to, float duration);  // keeps z
Tween DOLocalMoveX(Transform& t, float to, float duration);
Tween DOLocalMoveY(Transform& t, float to, float duration);
Tween DOScale(Transform& t, float to, float duration);  // all three axes
Tween DOScale(Transform& t, Vec3 to, float duration);
Tween DOScaleX(Transform& t, float to, float duration);
Tween DOScaleY(Transform& t, float to, float duration);
// Rotation about z in degrees, world or local.
Tween DORotate(Transform& t, float toDegrees, float duration, RotateMode mode = RotateMode::Fast);
Tween DOLocalRotate(Transform& t, float toDegrees, float duration, RotateMode mode = RotateMode::Fast);
// Scale kicked by `punch` and shaken back to where it was: `vibrato`
// oscillations, decaying to 0; elasticity 0..1 scales the swings past the rest
// value (0: only toward the punch).
Tween DOPunchScale(Transform& t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
// Along waypoints from the current position (which is not in the list), world
// or local coordinates.
Tween DOPath(Transform& t, std::vector<Vec3> waypoints, float duration, PathType type = PathType::Linear);
Tween DOLocalPath(Transform& t, std::vector<Vec3> waypoints, float duration, PathType type = PathType::Linear);

// Point of a path at progress p (0..1): the polyline from `start` through the
// waypoints by length, or the Bézier curve. Outside 0..1 (back eases) the
// first or last segment is extended.
Vec3 PathPoint(Vec3 start, const std::vector<Vec3>& waypoints, PathType type, float p);

}  // namespace engine
