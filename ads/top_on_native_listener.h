#pragma once
// The native side's callback for native ads it loads itself; it only makes
// sure the SDK layer's main-thread queue is running. Nothing in the game
// creates one on the desktop.
#include "ui/main_thread_dispatcher.h"

class TopOnNativeListener {
 public:
  void onNativeLoadOver(bool /*isSuccessed*/) { OrviaGames::MainThreadDispatcher::Enqueue([] {}); }
};
