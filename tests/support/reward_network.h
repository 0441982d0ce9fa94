#pragma once
// Test helpers for code that talks to the reward server: the network layer
// pointed at a server, and frames run (with the replies dispatched) until an
// answer has been handled.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/engine.h"
#include "platform/scene.h"
#include "reward/network_manager.h"

namespace bvtest {

// A fresh host and queue, requests going to `base`, toasts to `tips`.
inline engine::Component* ConnectRewardNetwork(std::function<std::string()> base,
                                               std::function<void(const std::string&)> tips = {}) {
  engine::Component* host = engine::GameObject::Create("RewardCore")->AddComponent<engine::Component>();
  NetworkManager& net = NetworkManager::Instance();
  net.Init(host);
  net.link = {};
  net.link.serverBaseUrl = std::move(base);
  net.link.showTips = std::move(tips);
  MessageHandlerTable::Instance().Clear();
  return host;
}

inline void DisconnectRewardNetwork() {
  NetworkManager::Instance().link = {};
  MessageHandlerTable::Instance().Clear();
}

// Frames of 1/60 s, each dispatching one reply, until `done` holds; five
// seconds of real time at most (the transfers run on real time).
template <class F>
bool PumpReplies(F done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < until) {
    engine::Engine::Instance().Step(1.0 / 60);
    MessageHandlerTable::Instance().DispatchOne(NetworkManager::Instance());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

}  // namespace bvtest
