/*
 * Formats reward texts without depending on locale: placeholder filling, cuts on whole UTF-8
 * characters and timestamps.
 */
#include "reward/reward_text.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace reward_text {

std::string Format(const std::string& format, const std::string& value) {
  static const std::string placeholder = "{0}";
  std::string out;
  size_t at = 0;
  // The search resumes after the placeholder in the format, so a value that itself contains "{0}"
  // is not expanded again.
  for (size_t hit; (hit = format.find(placeholder, at)) != std::string::npos; at = hit + placeholder.size())
    out += format.substr(at, hit - at) + value;
  return out + format.substr(at);
}

namespace {
// Bytes of the form 10xxxxxx continue a character; the others start one.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

size_t CharacterCount(const std::string& text) {
  size_t n = 0;
  for (char c : text)
    if (!IsContinuation(c)) ++n;
  return n;
}

std::string FirstCharacters(const std::string& text, size_t count) {
  size_t i = 0;
  for (size_t seen = 0; i < text.size(); ++i) {
    if (!IsContinuation(text[i])) {
      // Stopping at the start of the next character keeps multi-byte ones whole: 2 characters of
      // "héllo" are 3 bytes.
      if (seen == count) break;
      ++seen;
    }
  }
  return text.substr(0, i);
}

std::string Utc8DateTime(const std::string& millisText) {
  std::int64_t ms = 0;
  auto [end, ec] = std::from_chars(millisText.data(), millisText.data() + millisText.size(), ms);
  // The whole text must be consumed, so "12a" and overflowing numbers give "".
  if (millisText.empty() || ec != std::errc() || end != millisText.data() + millisText.size()) return "";
  using namespace std::chrono;
  // The shift comes before the split into day and time, so the date rolls over too: "0" gives
  // 1970-01-01 08:00:00.
  const sys_seconds t = floor<seconds>(sys_time<milliseconds>(milliseconds(ms)) + hours(8));
  const sys_days day = floor<days>(t);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> hms(t - day);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

}  // namespace reward_text
