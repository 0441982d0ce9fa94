// The server's settings: a settings file (first byte even) or environment
// entries, one per line, read as BV_SERVER_<line> (first byte odd). What
// loads must hold only values the server can use as they are: finite
// numbers, amounts and durations inside the ranges the economy and the
// wire work in. A refusal must say where.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "server/settings.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Finite(const std::vector<double>& v) {
  for (double d : v)
    if (!std::isfinite(d)) return false;
  return true;
}

void CheckUsable(const server::Settings& s) {
  const server::EconomyRules& e = s.economy;
  constexpr std::int64_t kMaxCents = 214748364700;  // 2147483647 units
  constexpr std::int64_t kMaxMs = 1'000'000'000'000;
  Check(e.cashLimitCents >= 0 && e.cashLimitCents <= kMaxCents);
  Check(e.minPacketCents >= 0 && e.minPacketCents <= kMaxCents);
  for (std::int64_t ms : {e.firstOfferIntervalMs, e.offerIntervalMs, e.dayOffsetMs}) Check(ms >= 0 && ms <= kMaxMs);
  for (double d : {s.headerTimeout, s.bodyTimeout, s.writeTimeout, s.tlsHandshakeTimeout, s.ratePerSecond, s.rateBurst,
                   s.addressRatePerSecond, s.addressRateBurst, s.reportRatePerSecond, s.reportRateBurst, e.packetShare,
                   e.packetJitter})
    Check(std::isfinite(d));
  Check(Finite(e.firstPacketShare));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  server::Settings s;
  if ((data[0] & 1) == 0) {
    auto error = server::LoadSettingsText(s, text, "fuzz.conf");
    if (error) {
      Check(error->rfind("fuzz.conf:", 0) == 0);
      return 0;
    }
  } else {
    std::vector<std::string> entries;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) entries.push_back("BV_SERVER_" + line);
    std::vector<char*> env;
    for (auto& e : entries) env.push_back(e.data());
    env.push_back(nullptr);
    auto error = server::LoadSettingsEnv(s, env.data());
    if (error) {
      Check(error->rfind("environment BV_SERVER_", 0) == 0);
      return 0;
    }
  }
  CheckUsable(s);
  return 0;
}
