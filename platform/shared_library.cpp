/*
 * Opens the first library in a list of names that dlopen accepts, once, and serves symbol lookups
 * from that handle, with a mutex around the handle and the error text.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <thread>

namespace engine {

bool SharedLibrary::Load() {
  std::call_once(once_, [this] {
    std::string why;
    void* handle = nullptr;
    for (const std::string& name : names_) {
      // RTLD_NOW makes an unresolved function fail here, where the next name can still be tried,
      // rather than at a later call.
      handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle) break;
      const char* e = dlerror();
      why += (why.empty() ? "" : "; ") + std::string(e ? e : name + ": cannot open");
    }
    std::lock_guard<std::mutex> hold(mutex_);
    handle_ = handle;
    error_ = handle ? "" : why;
  });
  std::lock_guard<std::mutex> hold(mutex_);
  return handle_ != nullptr;
}

void SharedLibrary::Preload() {
  // The object is never destroyed before exit (see the header), so the
  // thread may outlive its caller.
  std::thread([this] { Load(); }).detach();
}

void* SharedLibrary::Symbol(const char* name) {
  // With glibc a null handle would make dlsym search the whole program instead of failing.
  if (!Load()) return nullptr;
  std::lock_guard<std::mutex> hold(mutex_);
  return dlsym(handle_, name);
}

std::string SharedLibrary::error() {
  std::lock_guard<std::mutex> hold(mutex_);
  return error_;
}

}  // namespace engine
