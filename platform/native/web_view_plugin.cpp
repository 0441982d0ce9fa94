/*
 * Checks web addresses and passes them to a browser launcher, and runs a settable review prompt.
 * One process-wide State holds the installed plugin, the opener and the prompt behind a single
 * mutex. Setters replace a slot under the lock; callers copy the slot out, release the lock and
 * only then use it. openWebView asks IsWebAddress first, then calls the set opener, or
 * StartBrowser when none is set.
 */
#include "platform/native/web_view_plugin.h"

#include <cctype>
#include <mutex>

#include "platform/log.h"
#include "platform/native/device_plugin.h"
#include "platform/process.h"

namespace engine::native {

namespace {

struct State {
  std::mutex mutex;
  std::shared_ptr<WebViewPlugin> plugin = std::make_shared<WebViewPlugin>();
  WebViewPlugin::Opener opener;
  WebViewPlugin::CommentPrompt prompt;
};

State& S() {
  static State s;
  return s;
}

// The callback captures its own copy of the address, so it does not depend on argv outliving this
// call.
bool StartBrowser(const std::vector<std::string>& argv) {
  const std::string url = argv.size() > 1 ? argv[1] : "";
  return Process::Start(argv, [url](int status) {
    if (status != 0) Log::Warning("openWebView: xdg-open could not open " + url + " (status " + std::to_string(status) + ")");
  });
}

}  // namespace

bool IsWebAddress(const std::string& url) {
  std::string scheme;
  const size_t colon = url.find(':');
  if (colon == std::string::npos) return false;
  // tolower is undefined for negative values, hence the cast to unsigned char.
  for (char c : url.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") return false;
  if (url.compare(colon, 3, "://") != 0) return false;
  const size_t hostStart = colon + 3;
  const size_t hostEnd = url.find_first_of("/?#", hostStart);
  std::string authority = url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
  // The host after any user info; an address without one opens nothing useful.
  if (size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  if (authority.empty() || authority[0] == ':') return false;
  // As unsigned char, UTF-8 bytes from 0x80 up pass; as signed ones they would be negative and
  // fail the test below.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

// State's shared_ptr keeps the object alive, not the caller: do not hold the reference across an
// Install.
WebViewPlugin& WebViewPlugin::getInstance() {
  std::shared_ptr<WebViewPlugin> p;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    p = S().plugin;
  }
  if (!p) throw NativeError("class WebViewPlugin not found");
  return *p;
}

void WebViewPlugin::Install(std::shared_ptr<WebViewPlugin> plugin) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().plugin = std::move(plugin);
}

void WebViewPlugin::UseDesktop() { Install(std::make_shared<WebViewPlugin>()); }

void WebViewPlugin::ShowComment() {
  CommentPrompt prompt;
  {
    // The prompt runs after the lock is released, so it may itself call SetCommentPrompt; the
    // mutex is not recursive.
    std::lock_guard<std::mutex> lock(S().mutex);
    prompt = S().prompt;
  }
  if (prompt)
    prompt();
  else
    Log::Info("ShowComment: no rating dialog in this scene");
}

bool WebViewPlugin::openWebView(const std::string& url, const std::string& title) {
  if (!IsWebAddress(url)) {
    // The scheme only: the rest of a refused address may be anything.
    const size_t colon = url.find(':');
    const std::string scheme = colon == std::string::npos || colon > 16 ? std::string("(none)") : url.substr(0, colon);
    Log::Warning("openWebView refused an address that is not http or https (scheme " + scheme + ")");
    return false;
  }
  Opener opener;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    opener = S().opener;
  }
  const std::vector<std::string> argv = {"xdg-open", url};
  const bool started = opener ? opener(argv) : StartBrowser(argv);
  if (!started) {
    Log::Error("openWebView: could not start xdg-open for " + url + " (install xdg-utils)");
    return false;
  }
  Log::Info("openWebView: " + url + (title.empty() ? "" : " (" + title + ")"));
  return true;
}

void WebViewPlugin::SetOpener(Opener opener) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().opener = std::move(opener);
}

void WebViewPlugin::SetCommentPrompt(CommentPrompt prompt) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().prompt = std::move(prompt);
}

}  // namespace engine::native
