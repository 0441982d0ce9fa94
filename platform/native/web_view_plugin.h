#pragma once
// The desktop's native side of the web-page and store-review calls.
//
// openWebView opens the address in the system browser: xdg-open started with
// an argument vector (never a shell), not waited for. Only http and https
// addresses are opened: the address may come from a server, and anything
// else (javascript:, file:, a custom scheme, text with spaces or control
// characters) is refused with a log line. ShowComment opens the store-review
// prompt the game installs (an in-game dialog); without one it is a log line.
//
// The opener is settable so tests can stand in for the browser.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::native {

// True for an absolute http or https address with a host and no white space
// or control characters.
bool IsWebAddress(const std::string& url);

class WebViewPlugin {
 public:
  virtual ~WebViewPlugin() = default;
  // The installed instance; throws NativeError when the class is missing.
  static WebViewPlugin& getInstance();
  static void Install(std::shared_ptr<WebViewPlugin> plugin);  // null: the class is missing
  static void UseDesktop();

  virtual void ShowComment();
  // False when the address was refused or the browser could not be started.
  virtual bool openWebView(const std::string& url, const std::string& title);

  // Starts a program with its argument vector; false when it could not start.
  using Opener = std::function<bool(const std::vector<std::string>& argv)>;
  static void SetOpener(Opener opener);  // null: the real xdg-open
  using CommentPrompt = std::function<void()>;
  static void SetCommentPrompt(CommentPrompt prompt);
};

}  // namespace engine::native
