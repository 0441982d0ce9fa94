#include "platform/charconv.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {
namespace portable_charconv {
namespace {

template <class T>
T ReadBack(const char* text);
template <>
double ReadBack<double>(const char* text) { return std::strtod(text, nullptr); }
template <>
float ReadBack<float>(const char* text) { return std::strtof(text, nullptr); }

std::to_chars_result Put(char* first, char* last, const std::string& text) {
  if (static_cast<size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc()};
}

// The shortest decimal digits (no trailing zeros) and the exponent of the
// first digit for which the digits read back as `value` (finite, > 0).
// printf rounds correctly, so at each length its digits are the nearest; next
// to a power of two the rounding interval is lopsided and a neighbour of the
// nearest digits may read back where the nearest does not, so both
// neighbours are tried too.
template <class T>
void ShortestDigits(T value, std::string& digits, int& exponent) {
  constexpr int kMaxDigits = sizeof(T) == 4 ? 9 : 17;
  char buf[64];
  for (int n = 1; n <= kMaxDigits; ++n) {
    std::snprintf(buf, sizeof buf, "%.*e", n - 1, static_cast<double>(value));
    // "d.ddde+XX": mantissa digits as an integer, and the exponent.
    const char* e = std::strchr(buf, 'e');
    uint64_t mantissa = 0;
    for (const char* p = buf; p < e; ++p)
      if (*p >= '0' && *p <= '9') mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    const int exp10 = std::atoi(e + 1);
    for (int64_t delta : {0, -1, 1}) {
      const uint64_t m = mantissa + static_cast<uint64_t>(delta);
      if (m == 0) continue;
      std::snprintf(buf, sizeof buf, "%llue%d", static_cast<unsigned long long>(m), exp10 - (n - 1));
      if (ReadBack<T>(buf) != value) continue;
      digits = std::to_string(m);
      exponent = exp10 - (n - 1) + static_cast<int>(digits.size()) - 1;
      while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
      return;
    }
  }
  // Unreachable for IEEE types: kMaxDigits always reads back.
  std::snprintf(buf, sizeof buf, "%.*e", kMaxDigits - 1, static_cast<double>(value));
  digits = std::string(1, buf[0]) + std::string(buf + 2, std::strchr(buf, 'e'));
  exponent = std::atoi(std::strchr(buf, 'e') + 1);
}

template <class T>
std::to_chars_result ToCharsImpl(char* first, char* last, T value) {
  std::string sign = std::signbit(value) ? "-" : "";
  if (std::isnan(value)) return Put(first, last, sign + "nan");
  if (std::isinf(value)) return Put(first, last, sign + "inf");
  if (value == 0) return Put(first, last, sign + "0");
  std::string digits;
  int exponent = 0;
  ShortestDigits(std::fabs(value), digits, exponent);
  const int n = static_cast<int>(digits.size());

  std::string fixed;
  if (exponent >= n - 1) {
    // An integer in fixed form shows its exact value (the same length as
    // the shortest digits padded with zeros), as the standard's does.
    char whole[400];
    std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
    fixed = whole;
  } else if (exponent >= 0) {
    fixed = digits.substr(0, static_cast<size_t>(exponent) + 1) + "." + digits.substr(static_cast<size_t>(exponent) + 1);
  } else {
    fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  std::string scientific = digits.substr(0, 1);
  if (n > 1) scientific += "." + digits.substr(1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  scientific += exp;
  return Put(first, last, sign + (scientific.size() < fixed.size() ? scientific : fixed));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWithNoCase(const char* p, const char* last, const char* word) {
  for (; *word; ++word, ++p)
    if (p >= last || (*p | 0x20) != *word) return false;
  return true;
}

// The end of the longest prefix of [first, last) that the standard's general
// format reads, or nullptr when there is none.
const char* ScanNumber(const char* first, const char* last) {
  const char* p = first;
  if (p < last && *p == '-') ++p;
  if (StartsWithNoCase(p, last, "infinity")) return p + 8;
  if (StartsWithNoCase(p, last, "inf")) return p + 3;
  if (StartsWithNoCase(p, last, "nan")) {
    p += 3;
    if (p < last && *p == '(') {
      const char* q = p + 1;
      while (q < last && (IsDigit(*q) || std::isalpha(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
      if (q < last && *q == ')') return q + 1;
    }
    return p;
  }
  bool any = false;
  while (p < last && IsDigit(*p)) ++p, any = true;
  if (p < last && *p == '.') {
    ++p;
    while (p < last && IsDigit(*p)) ++p, any = true;
  }
  if (!any) return nullptr;
  if (p < last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < last && (*q == '+' || *q == '-')) ++q;
    if (q < last && IsDigit(*q)) {
      while (q < last && IsDigit(*q)) ++q;
      p = q;
    }
  }
  return p;
}

template <class T>
std::from_chars_result FromCharsImpl(const char* first, const char* last, T& value) {
  const char* end = ScanNumber(first, last);
  if (!end) return {first, std::errc::invalid_argument};
  const std::string text(first, end);
  errno = 0;
  char* stop = nullptr;
  const T parsed = sizeof(T) == 4 ? static_cast<T>(std::strtof(text.c_str(), &stop))
                                  : static_cast<T>(std::strtod(text.c_str(), &stop));
  // Out of range: too large for the type, or too small to be anything but zero.
  if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) return {end, std::errc::result_out_of_range};
  value = parsed;
  return {end, std::errc()};
}

}  // namespace

std::to_chars_result ToChars(char* first, char* last, double value) { return ToCharsImpl(first, last, value); }
std::to_chars_result ToChars(char* first, char* last, float value) { return ToCharsImpl(first, last, value); }
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  return FromCharsImpl(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, float& value) {
  return FromCharsImpl(first, last, value);
}

}  // namespace portable_charconv

}  // namespace engine
