#pragma once
// Floating-point to_chars/from_chars with the standard's results: the
// shortest text that reads back as the same value (fixed or scientific,
// whichever is shorter, fixed on a tie), and the standard's reading grammar
// (no leading blanks or '+', no hex). Integers need nothing: use <charconv>.
//
// Not every C++ library has the floating-point overloads yet (the one
// bundled with the WebAssembly toolchain has only the integer ones); there
// the portable form below is used, which is built everywhere so that it can
// be checked against the standard library's.
#include <charconv>

namespace engine {

namespace portable_charconv {
std::to_chars_result ToChars(char* first, char* last, double value);
std::to_chars_result ToChars(char* first, char* last, float value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);
std::from_chars_result FromChars(const char* first, const char* last, float& value);
}  // namespace portable_charconv

// libstdc++ has had every floating-point overload since GCC 11; libc++
// gained to_chars late and from_chars later still, so with libc++ the
// portable form is used. Inline, so that code sharing only headers (the
// server's protocol records) needs no library.

inline std::to_chars_result ToChars(char* first, char* last, double value) {
#if defined(_LIBCPP_VERSION)
  return portable_charconv::ToChars(first, last, value);
#else
  return std::to_chars(first, last, value);
#endif
}
inline std::to_chars_result ToChars(char* first, char* last, float value) {
#if defined(_LIBCPP_VERSION)
  return portable_charconv::ToChars(first, last, value);
#else
  return std::to_chars(first, last, value);
#endif
}
inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
#if defined(_LIBCPP_VERSION)
  return portable_charconv::FromChars(first, last, value);
#else
  return std::from_chars(first, last, value);
#endif
}
inline std::from_chars_result FromChars(const char* first, const char* last, float& value) {
#if defined(_LIBCPP_VERSION)
  return portable_charconv::FromChars(first, last, value);
#else
  return std::from_chars(first, last, value);
#endif
}

}  // namespace engine
