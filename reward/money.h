#pragma once
// Money is held in whole cents. The server speaks decimal amounts as JSON
// numbers (a float on the wire); each one is rounded to the nearest cent the
// moment it arrives, so balances add up exactly and 0.1 + 0.2 shows 0.30.
#include <cmath>
#include <cstdint>
#include <string>

namespace money {

using Cents = std::int64_t;

// The nearest cent; a value that is not finite counts as 0.
inline Cents FromAmount(double amount) {
  if (!std::isfinite(amount)) return 0;
  return static_cast<Cents>(std::llround(amount * 100.0));
}

inline double ToAmount(Cents cents) { return static_cast<double>(cents) / 100.0; }

// Two decimals: "30.50", "0.05", "-1.20".
inline std::string Fixed2(Cents cents) {
  const bool negative = cents < 0;
  const std::uint64_t a = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string frac = std::to_string(a % 100);
  if (frac.size() < 2) frac.insert(0, "0");
  return (negative ? "-" : "") + std::to_string(a / 100) + "." + frac;
}

// The shortest form: no trailing zeros, no point for whole amounts
// ("30.5", "30", "0.05").
inline std::string General(Cents cents) {
  std::string text = Fixed2(cents);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace money
