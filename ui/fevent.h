#pragma once
// Typed multicast events. An event keeps an ordered, immutable handler list
// that add/remove replace wholesale, so a broadcast can walk the list it
// started with while handlers subscribe or unsubscribe underneath it.
//
// Callbacks compare by identity, not by wrapper: Callback(obj, &T::Method)
// made twice for the same object and method is the same callback, which is
// what lets a window remove a handler it never kept a copy of.
//
//   static FEvent<int> levelChanged;
//   controller->AutoRelease(levelChanged.Subscribe(this, &LevelWindow::OnLevelChanged));
//   levelChanged.BroadCastEvent(12);
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace orvia::uiframework {

class IRelease {
 public:
  virtual ~IRelease() = default;
  virtual void Release() = 0;
};

// Who a callback is: the target object plus the method (or function, or an
// explicit key for lambdas). Two callbacks with equal identities are one
// handler as far as removal is concerned.
class CallbackId {
 public:
  CallbackId() = default;

  template <class T, class M>
  static CallbackId ForMethod(T* target, M method) {
    static_assert(std::is_member_function_pointer_v<M>);
    return CallbackId(MostDerived(target), &typeid(M), &method, sizeof(M), {});
  }
  template <class Fn>
  static CallbackId ForFunction(Fn* fn) {
    return CallbackId(nullptr, &typeid(Fn*), &fn, sizeof(fn), {});
  }
  template <class T>
  static CallbackId ForKey(T* owner, std::string_view key) {
    return CallbackId(MostDerived(owner), &typeid(KeyTag), nullptr, 0, std::string(key));
  }
  // A callback with no nameable identity (a bare lambda): unique to the
  // wrapper that made it and to its copies.
  static CallbackId ForWrapper(const void* wrapper) {
    return CallbackId(wrapper, &typeid(WrapperTag), nullptr, 0, {});
  }

  const void* target() const { return target_; }
  bool operator==(const CallbackId& o) const {
    return target_ == o.target_ && SameType(o) && bytes_ == o.bytes_ && key_ == o.key_;
  }

 private:
  struct KeyTag {};
  struct WrapperTag {};
  // Itanium member pointers are two words; leave room for wider ABIs.
  static constexpr size_t kMaxBytes = 4 * sizeof(void*);

  CallbackId(const void* target, const std::type_info* type, const void* bytes, size_t n,
             std::string key)
      : target_(target), type_(type), key_(std::move(key)) {
    static_assert(sizeof(void (KeyTag::*)()) <= kMaxBytes);
    if (n) std::memcpy(bytes_.data(), bytes, n < kMaxBytes ? n : kMaxBytes);
  }
  bool SameType(const CallbackId& o) const {
    if (type_ == o.type_) return true;
    return type_ && o.type_ && *type_ == *o.type_;
  }
  // The same object seen through different bases is still one target.
  template <class T>
  static const void* MostDerived(T* p) {
    if constexpr (std::is_polymorphic_v<T>)
      return p ? dynamic_cast<const void*>(p) : nullptr;
    else
      return static_cast<const void*>(p);
  }

  const void* target_ = nullptr;
  const std::type_info* type_ = nullptr;
  std::array<unsigned char, kMaxBytes> bytes_{};
  std::string key_;
};

// A callable with an identity. Copies are cheap and share the callable.
template <class... Args>
class Callback {
 public:
  using Fn = std::function<void(Args...)>;

  Callback() = default;

  // Free or static function.
  Callback(void (*fn)(Args...))  // NOLINT: implicit on purpose
      : fn_(fn ? std::make_shared<const Fn>(fn) : nullptr), id_(CallbackId::ForFunction(fn)) {}

  // Method on an object: Callback(this, &Window::OnLevelChanged).
  template <class T, class M>
    requires std::is_member_function_pointer_v<M> && std::is_invocable_v<M, T*, Args...>
  Callback(T* target, M method)
      : fn_(std::make_shared<const Fn>(
            [target, method](Args... args) { std::invoke(method, target, std::forward<Args>(args)...); })),
        id_(CallbackId::ForMethod(target, method)) {}

  // A lambda acting for `owner` under a name, so that it can be removed by
  // making it again: Callback(this, "refresh", [this] { ... }).
  template <class T, class F>
    requires std::is_invocable_v<F&, Args...>
  Callback(T* owner, std::string_view key, F&& f)
      : fn_(std::make_shared<const Fn>(std::forward<F>(f))), id_(CallbackId::ForKey(owner, key)) {}

  // Any other callable; equal only to copies of this wrapper.
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Callback> && !std::is_convertible_v<F, void (*)(Args...)> &&
             std::is_invocable_v<F&, Args...>)
  Callback(F&& f)  // NOLINT: implicit on purpose
      : fn_(std::make_shared<const Fn>(std::forward<F>(f))), id_(CallbackId::ForWrapper(fn_.get())) {}

  explicit operator bool() const { return fn_ != nullptr && *fn_; }
  void operator()(Args... args) const { (*fn_)(std::forward<Args>(args)...); }
  bool operator==(const Callback& o) const { return id_ == o.id_; }
  const CallbackId& id() const { return id_; }
  const std::shared_ptr<const Fn>& function() const { return fn_; }

 private:
  std::shared_ptr<const Fn> fn_;
  CallbackId id_;
};

class FEventRegisterBase {
 public:
  // One registration: the identity for removal and the type-erased callable
  // (a std::function of the register's own signature).
  struct Entry {
    CallbackId id;
    std::shared_ptr<const void> fn;
  };
  using HandlerList = std::vector<Entry>;

  // The token a subscription hands out. Releasing removes every registration
  // equal to the subscribed callback; releasing again finds nothing to remove.
  class HandlerRemover final : public IRelease {
   public:
    HandlerRemover(FEventRegisterBase* source, Entry value, std::weak_ptr<const char> sourceAlive)
        : _soruce(source), _value(std::move(value)), sourceAlive_(std::move(sourceAlive)) {}
    void Release() override;

    FEventRegisterBase* _soruce;
    Entry _value;

   private:
    // The event may die first (an owner torn down before its listeners);
    // releasing then is a no-op instead of a write through a dangling pointer.
    std::weak_ptr<const char> sourceAlive_;
  };

  FEventRegisterBase(const FEventRegisterBase&) = delete;
  FEventRegisterBase& operator=(const FEventRegisterBase&) = delete;

  bool HasListeners() const { return _delegate != nullptr; }
  size_t ListenerCount() const { return _delegate ? _delegate->size() : 0; }

 protected:
  FEventRegisterBase() = default;
  ~FEventRegisterBase() = default;

  void AddEntry(Entry entry);
  void RemoveEntries(const CallbackId& id);
  std::shared_ptr<IRelease> SubscribeEntry(Entry entry);

  // Null while nobody listens, so an idle broadcast is one pointer test.
  std::shared_ptr<const HandlerList> _delegate;

 private:
  std::shared_ptr<const char> alive_;  // made on first Subscribe; tokens watch it
};

template <class... Args>
class FEventRegister : public FEventRegisterBase {
 public:
  using CallbackType = Callback<Args...>;

  void AddEventHandler(const CallbackType& cb) {
    if (cb) AddEntry(ToEntry(cb));
  }
  void RemoveEventHandler(const CallbackType& cb) { RemoveEntries(cb.id()); }
  // An empty callback registers nothing but still yields a token, so callers
  // can park and release it like any other.
  std::shared_ptr<IRelease> Subscribe(const CallbackType& cb) {
    if (!cb) return std::make_shared<HandlerRemover>(this, ToEntry(cb), std::weak_ptr<const char>());
    return SubscribeEntry(ToEntry(cb));
  }

  // Object-and-method shorthands: ev.Subscribe(this, &Window::OnLevel).
  template <class T, class M>
  void AddEventHandler(T* target, M method) {
    AddEventHandler(CallbackType(target, method));
  }
  template <class T, class M>
  void RemoveEventHandler(T* target, M method) {
    RemoveEventHandler(CallbackType(target, method));
  }
  template <class T, class M>
  std::shared_ptr<IRelease> Subscribe(T* target, M method) {
    return Subscribe(CallbackType(target, method));
  }

 protected:
  void _BroadCastEvent(const Args&... args) {
    if (!_delegate) return;
    // Hold the list as it stands now; handlers may replace _delegate.
    std::shared_ptr<const HandlerList> snapshot = _delegate;
    for (const Entry& e : *snapshot) (*static_cast<const typename CallbackType::Fn*>(e.fn.get()))(args...);
  }

 private:
  static Entry ToEntry(const CallbackType& cb) { return Entry{cb.id(), cb.function()}; }
};

template <class... Args>
class FEvent : public FEventRegister<Args...> {
 public:
  // Handlers are not isolated: an exception from one ends this broadcast and
  // reaches the caller, and the handlers after it do not run.
  void BroadCastEvent(const Args&... args) { this->_BroadCastEvent(args...); }
};

}  // namespace orvia::uiframework
