#pragma once
// libcurl, opened at run time (platform/curl_runtime.cpp).
#include "platform/shared_library.h"

namespace engine {

SharedLibrary& CurlLibrary();

}  // namespace engine
