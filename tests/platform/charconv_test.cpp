// The portable floating-point to_chars/from_chars (what libc++ builds use)
// must give the standard library's results byte for byte: the scenario
// runner's output and the reward protocol's numbers are compared across
// builds.
#include "platform/charconv.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Compares engine::portable_charconv with the standard library, which serves as the reference for
// both directions. Two helpers turn a value into text, one through each implementation, and the
// tests compare those texts over chosen edge values and seeded random bit patterns. Parsing is
// compared by error code, stop position and value, and a last test sends values through text and
// back.
template <class T>
std::string Std(T v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The 64 bytes are ample, as the shortest form of a double needs at most 24 characters, so an
// error here is a failure.
template <class T>
std::string Portable(T v) {
  char buf[64];
  auto r = engine::portable_charconv::ToChars(buf, buf + sizeof buf, v);
  EXPECT_EQ(r.ec, std::errc());
  return std::string(buf, r.ptr);
}

TEST(CharconvTest, ShortestTextMatchesTheStandardLibrary) {
  const std::vector<double> doubles = {
      0.0, -0.0, 1, -1, 0.1, 0.3, 1.5, 100, 1e5, 123456, 1234567, 1e15, 1e16, 1e21, 1e22, 1e23,
      0.001, 0.0001, 1e-5, 1.25e-7, 5e-324, 2.2250738585072014e-308, DBL_MAX, DBL_MIN,
      9007199254740993.0, 0.30000000000000004, 1.0 / 3, 2.0 / 3, 123.456, -98765.4321, 1e100,
      std::ldexp(1.0, 60), std::ldexp(1.0, -60), std::ldexp(1.0, 1023), std::ldexp(1.0, -1022),
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (double v : doubles) EXPECT_EQ(Portable(v), Std(v)) << "double " << Std(v);

  const std::vector<float> floats = {0.0f, -0.0f, 0.3f, 0.1307f, 20.6f, 50.0f, 1e10f, 1.17549435e-38f,
                                     1e-45f, FLT_MAX, 3.4e38f, 16777217.0f, 0.5f, 7.0f / 3,
                                     std::ldexp(1.0f, 100), std::ldexp(1.0f, -100), std::ldexp(1.0f, 24)};
  for (float v : floats) EXPECT_EQ(Portable(v), Std(v)) << "float " << Std(v);

  // Random bit patterns reach every exponent, powers of two included.
  std::mt19937_64 gen(20261225);
  for (int i = 0; i < 8000; ++i) {
    const uint64_t bits = gen();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // Random bits can also form NaN or infinity. These are skipped here; the infinities are in the
    // list above.
    if (std::isfinite(d)) ASSERT_EQ(Portable(d), Std(d)) << "bits " << bits;
    const uint32_t bits32 = static_cast<uint32_t>(bits >> 11);
    float f;
    std::memcpy(&f, &bits32, sizeof f);
    if (std::isfinite(f)) ASSERT_EQ(Portable(f), Std(f)) << "bits " << bits32;
    // Powers of two, where the rounding interval is lopsided.
    const double p = std::ldexp(1.0, static_cast<int>(bits % 2000) - 1000);
    // Exponents run from -1000 to 999. Below a power of two the neighbouring double is half as far
    // away as above it, so a shortest-digits search with a symmetric interval would go wrong here.
    ASSERT_EQ(Portable(p), Std(p));
  }
}

TEST(CharconvTest, ToCharsReportsAShortBuffer) {
  char buf[4];
  auto r = engine::portable_charconv::ToChars(buf, buf + sizeof buf, 123.456);
  EXPECT_EQ(r.ec, std::errc::value_too_large);
  // The text needs 7 characters and 4 are offered; as in the standard, the pointer then is the end
  // of the buffer.
  EXPECT_EQ(r.ptr, buf + sizeof buf);
}

TEST(CharconvTest, FromCharsMatchesTheStandardLibrary) {
  // Many of these stop early or fail: "12abc" ends after 2 characters, "1e" after 1 because the
  // exponent has no digits, and a leading plus or space is refused.
  const std::vector<std::string> texts = {
      "0", "-0", "1.5", "0.3", ".5", "5.", "1e5", "1E+5", "1e-5", "12abc", "1e", "1e+", "1.5e3x",
      "+1", " 1", "", "-", ".", "abc", "0x10", "inf", "-Infinity", "infinit", "nan", "nan(12)", "nan(",
      "1e400", "-1e400", "1e-400", "123456789012345678901234567890", "0.1307", "20.6", "-98765.4321e-3"};
  for (const std::string& t : texts) {
    // Both start from the same unlikely value, so the comparison also shows whether a failed parse
    // leaves its output alone as the standard one does.
    double expected = -7, got = -7;
    auto a = std::from_chars(t.data(), t.data() + t.size(), expected);
    auto b = engine::portable_charconv::FromChars(t.data(), t.data() + t.size(), got);
    EXPECT_EQ(b.ec, a.ec) << '"' << t << '"';
    EXPECT_EQ(b.ptr - t.data(), a.ptr - t.data()) << '"' << t << '"';
    // NaN is unequal to itself, so it needs a check of its own.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got)) << t;
    } else {
      EXPECT_EQ(got, expected) << '"' << t << '"';
    }
    // Float is parsed separately because its range and rounding differ from double's.
    float fexpected = -7, fgot = -7;
    auto fa = std::from_chars(t.data(), t.data() + t.size(), fexpected);
    auto fb = engine::portable_charconv::FromChars(t.data(), t.data() + t.size(), fgot);
    EXPECT_EQ(fb.ec, fa.ec) << "float \"" << t << '"';
    EXPECT_EQ(fb.ptr - t.data(), fa.ptr - t.data()) << "float \"" << t << '"';
    if (!std::isnan(fexpected)) EXPECT_EQ(fgot, fexpected) << "float \"" << t << '"';
  }
}

TEST(CharconvTest, TextReadsBackToTheSameValue) {
  std::mt19937_64 gen(7);
  for (int i = 0; i < 2000; ++i) {
    const uint64_t bits = gen();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    const std::string text = Portable(d);
    double back = 0;
    auto r = engine::portable_charconv::FromChars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(r.ec, std::errc()) << text;
    // The shortest text must still be exact enough to identify the value, so equality is strict,
    // with no tolerance.
    ASSERT_EQ(back, d) << text;
  }
}

}  // namespace
