#pragma once
// Shared set-up for the screens tests: a fresh in-memory preferences store,
// a quiet log that still reaches listeners, a fixed device language and no
// resource overrides left over. Building the game scene loads the shipped app
// configuration, which switches the debug log off for the whole process; the
// tests of one binary share that process, so the switch is put back here.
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
    engine::Log::SetEnabled(true);
    engine::PlayerPrefs::UseMemoryStore();
    engine::Resources::ClearOverrides();
    SetLanguageTag("en_US");
  }
  void TearDown() override {
    engine::Resources::ClearOverrides();
    engine::SystemLanguage::SetProvider(nullptr);
    engine::Log::SetEnabled(true);
  }
  static void SetLanguageTag(const std::string& tag) {
    engine::SystemLanguage::SetProvider([tag] { return tag; });
  }
};
