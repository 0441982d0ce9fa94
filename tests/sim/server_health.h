#pragma once
// The HTTP status of a server's /healthz, 0 when nothing answers.
#include <string>

#include "platform/http.h"

namespace bvtest {

inline long HealthStatus(const std::string& base) {
  engine::HttpRequest req;
  req.method = "GET";
  req.url = base + "/healthz";
  req.timeoutSeconds = 5;
  return engine::Http::SendBlocking(req).status;
}

}  // namespace bvtest
