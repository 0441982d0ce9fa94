// The reply-size bound, shared by every HTTP client of the engine (the
// desktop's libcurl ones and the browser's fetch).
#include <algorithm>
#include <string>

#include "platform/http.h"

namespace engine {

std::size_t ReplySink::Write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<ReplySink*>(user);
  const std::size_t n = size * count;
  if (sink->overflowed || n > sink->limit - std::min(sink->limit, sink->body->size())) {
    sink->overflowed = true;
    return 0;  // taking less than offered stops the transfer
  }
  sink->body->append(data, n);
  return n;
}

std::string ReplySink::Error() const {
  return "reply larger than " + std::to_string(limit) + " bytes; cut off";
}

}  // namespace engine
