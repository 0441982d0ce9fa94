#pragma once
// A shared library opened at run time rather than by the loader at start.
// Every library the loader maps is relocated before main() runs, and what a
// first frame does not need (audio's codecs, the network stack: about 40 of
// the game's 111 libraries) is most of that. The game's own shims
// (platform/curl_runtime.cpp, platform/mixer_runtime.cpp) define the
// functions it calls and forward them to the library, opened on first use or
// ahead of it on a background thread (Preload).
//
// Thread-safe. Handles live to the end of the process.
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class SharedLibrary {
 public:
  // Tried in order (sonames, so the ABI is the one the headers describe).
  explicit SharedLibrary(std::vector<std::string> names) : names_(std::move(names)) {}
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens it once (a second caller waits for the first); false when none of
  // the names opens, with the reason in error().
  bool Load();
  // Opens it on a background thread and returns at once; Load and Symbol
  // wait for that thread's open when they come first.
  void Preload();
  // The function or object `name` of the library (null when it did not open
  // or has no such symbol).
  void* Symbol(const char* name);
  // The same, as a function pointer of type Fn.
  template <class Fn>
  Fn Function(const char* name) {
    return reinterpret_cast<Fn>(Symbol(name));
  }
  // Why it did not open ("" before Load and after a successful one).
  std::string error();

 private:
  std::vector<std::string> names_;
  std::once_flag once_;
  std::mutex mutex_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace engine
