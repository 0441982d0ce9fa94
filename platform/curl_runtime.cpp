// The libcurl functions the game calls, forwarded to libcurl opened at run
// time (platform/shared_library.h): the network stack is not mapped at
// start, only when the first request goes out or when the desktop app
// preloads it beside its first frame. Without libcurl every call fails as a
// transfer that could not be made, and the reason is logged once.
#define CURL_DISABLE_TYPECHECK 1  // the type-checking macros would rename the definitions below
#include <curl/curl.h>

#include <cstdarg>

#include "platform/curl_runtime.h"
#include "platform/log.h"
#include "platform/shared_library.h"

namespace engine {

SharedLibrary& CurlLibrary() {
  static SharedLibrary* lib = new SharedLibrary({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl-nss.so.4"});
  return *lib;
}

}  // namespace engine

namespace {

template <class Fn>
Fn Resolve(const char* name) {
  const Fn fn = engine::CurlLibrary().Function<Fn>(name);
  if (!fn) {
    static std::once_flag once;
    std::call_once(once, [] {
      const std::string why = engine::CurlLibrary().error();
      engine::Log::Error("HTTP: libcurl is not available (" + (why.empty() ? std::string("a function is missing") : why) +
                         "); no request can be sent");
    });
  }
  return fn;
}

// The library's own function of the same name and type, looked up once.
#define BV_CURL(name) static const auto real = Resolve<decltype(&::name)>(#name)

}  // namespace

CURLcode curl_global_init(long flags) {
  BV_CURL(curl_global_init);
  return real ? real(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
  BV_CURL(curl_easy_init);
  return real ? real() : nullptr;
}

void curl_easy_cleanup(CURL* easy) {
  BV_CURL(curl_easy_cleanup);
  if (real && easy) real(easy);
}

CURLcode curl_easy_perform(CURL* easy) {
  BV_CURL(curl_easy_perform);
  return real ? real(easy) : CURLE_FAILED_INIT;
}

// libcurl's own prototypes end in an enum before the "...": it is int-sized
// and not promoted, as libcurl itself relies on.
#pragma clang diagnostic ignored "-Wvarargs"

// The value's type follows from the option's number, as libcurl reads it.
CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...) {
  BV_CURL(curl_easy_setopt);
  if (!real) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  CURLcode rc;
  if (option < CURLOPTTYPE_OBJECTPOINT)
    rc = real(easy, option, va_arg(args, long));
  else if (option < CURLOPTTYPE_OFF_T)
    rc = real(easy, option, va_arg(args, void*));  // objects and callbacks
  else if (option < CURLOPTTYPE_BLOB)
    rc = real(easy, option, va_arg(args, curl_off_t));
  else
    rc = real(easy, option, va_arg(args, void*));
  va_end(args);
  return rc;
}

// Every CURLINFO_ answer is written through a pointer.
CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...) {
  BV_CURL(curl_easy_getinfo);
  if (!real) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  CURLcode rc = real(easy, info, va_arg(args, void*));
  va_end(args);
  return rc;
}

const char* curl_easy_strerror(CURLcode code) {
  BV_CURL(curl_easy_strerror);
  return real ? real(code) : "libcurl is not available";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  BV_CURL(curl_slist_append);
  return real ? real(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  BV_CURL(curl_slist_free_all);
  if (real && list) real(list);
}

CURLM* curl_multi_init() {
  BV_CURL(curl_multi_init);
  return real ? real() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
  BV_CURL(curl_multi_add_handle);
  return real ? real(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
  BV_CURL(curl_multi_remove_handle);
  return real ? real(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  BV_CURL(curl_multi_perform);
  if (!real) {
    if (running) *running = 0;
    return CURLM_BAD_HANDLE;
  }
  return real(multi, running);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
  BV_CURL(curl_multi_info_read);
  if (!real) {
    if (queued) *queued = 0;
    return nullptr;
  }
  return real(multi, queued);
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int count, int timeoutMs, int* numfds) {
  BV_CURL(curl_multi_poll);
  return real ? real(multi, extra, count, timeoutMs, numfds) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  BV_CURL(curl_multi_cleanup);
  return real ? real(multi) : CURLM_BAD_HANDLE;
}

const char* curl_multi_strerror(CURLMcode code) {
  BV_CURL(curl_multi_strerror);
  return real ? real(code) : "libcurl is not available";
}
