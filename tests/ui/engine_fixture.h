#pragma once
// A clean engine per test: empty scene, time at zero, log captured and muted.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Engine::Instance().Reset();
    log.Clear();
  }
  void TearDown() override {
    engine::Scene::Current().isPlaying(true);
    engine::Engine::Instance().Reset();
  }
  static void Frame() { engine::Engine::Instance().Step(1.0 / 60.0); }

  engine::LogCapture log;
};
