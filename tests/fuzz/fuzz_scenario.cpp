// Scenario files: any bytes give a scenario or an error naming the place,
// never a crash, an exception or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sim::ParseResult r = sim::ParseScenario(text);
  if (r.ok == !r.error.empty()) std::abort();  // exactly one of the two
  return 0;
}
