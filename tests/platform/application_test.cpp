// Focus notifications, screen size and the clipboard fallback.
#include "platform/application.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/log.h"

using namespace engine;

// Checks focus delivery, screen size and clipboard through static calls whose state outlives a
// test. The fixture therefore calls Application::Reset both before and after each one, so
// listeners or settings from one test do not carry into the next.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Application::Reset();
  }
  void TearDown() override { Application::Reset(); }
};

TEST_F(ApplicationTest, FocusChangesReachListenersOnceInOrder) {
  std::vector<std::string> seen;
  int a = Application::AddFocusListener([&](bool f) { seen.push_back(std::string("a") + (f ? "+" : "-")); });
  // Declared before the lambda, which captures it by reference and reads it only on a
  // notification, after the id has been assigned.
  int b = 0;
  b = Application::AddFocusListener([&](bool f) {
    seen.push_back(std::string("b") + (f ? "+" : "-"));
    Application::RemoveFocusListener(b);  // a listener may leave while being called
  });
  Application::NotifyFocus(true);  // already in the foreground: nothing
  Application::NotifyFocus(false);
  Application::NotifyFocus(false);
  Application::NotifyFocus(true);
  // Only two of the four calls change the state. The second listener left during the first change,
  // so the return reaches the first alone.
  EXPECT_EQ(seen, (std::vector<std::string>{"a-", "b-", "a+"}));
  EXPECT_TRUE(Application::isFocused());
  Application::RemoveFocusListener(a);
  Application::NotifyFocus(false);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ApplicationTest, ScreenSizeRefusesNonsenseAndClipboardWorksWithoutABackend) {
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::height(), 1920);
  LogCapture log;
  Screen::SetSize(0, 500);
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_TRUE(log.Contains("Screen::SetSize refused 0x500"));
  Screen::SetSize(540, 960);
  EXPECT_EQ(Screen::height(), 960);
  Application::SetClipboard("copied");
  EXPECT_EQ(Application::GetClipboard(), "copied");
  std::string sys;
  // The prefix shows that the text went through the installed pair.
  Application::InstallClipboard([&] { return sys; }, [&](const std::string& s) { sys = "sys:" + s; });
  Application::SetClipboard("x");
  EXPECT_EQ(Application::GetClipboard(), "sys:x");
  Application::targetFrameRate(0);
  EXPECT_EQ(Application::targetFrameRate(), 60);
}
