#pragma once
// A small multicast callback for the loader's hooks. Handlers run in the
// order they were added; a broadcast walks a copy of the list, so a handler
// may subscribe or unsubscribe others while it runs.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

template <class... A>
class ConfigEvent {
 public:
  using Handler = std::function<void(A...)>;

  // Answers an id for Remove(); an empty handler is ignored and answers 0.
  int Add(Handler handler) {
    if (!handler) return 0;
    handlers_.push_back({++lastId_, std::move(handler)});
    return lastId_;
  }
  void Remove(int id) {
    handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [id](const Entry& e) { return e.id == id; }),
                    handlers_.end());
  }
  void Clear() { handlers_.clear(); }
  bool HasSubscribers() const { return !handlers_.empty(); }

  void Invoke(A... args) const {
    const auto copy = handlers_;
    for (const auto& entry : copy) entry.handler(args...);
  }

 private:
  struct Entry {
    int id;
    Handler handler;
  };
  std::vector<Entry> handlers_;
  int lastId_ = 0;
};
