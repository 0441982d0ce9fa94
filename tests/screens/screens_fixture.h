#pragma once
// Shared set-up for the screens tests: a fresh in-memory preferences store,
// a quiet log, a fixed device language and no resource overrides left over.
#include <gtest/gtest.h>

#include <string>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/system_language.h"

class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::PlayerPrefs::UseMemoryStore();
    engine::Resources::ClearOverrides();
    SetLanguageTag("en_US");
  }
  void TearDown() override {
    engine::Resources::ClearOverrides();
    engine::SystemLanguage::SetProvider(nullptr);
  }
  static void SetLanguageTag(const std::string& tag) {
    engine::SystemLanguage::SetProvider([tag] { return tag; });
  }
};
