#pragma once
// Small text helpers of the reward panels: "{0}" formats, UTF-8 character
// counts and prefixes (ids from the server may be shorter than the part we
// show, or not ASCII), and the withdrawal time as UTC+8 wall-clock text.
#include <string>

namespace reward_text {

// Library-table keys the core uses in more than one place.
inline const std::string kFailedKey = "shipinshibai";
inline const std::string kBalanceFormatKey = "多少钱";

// Every "{0}" in `format` replaced by `value`.
std::string Format(const std::string& format, const std::string& value);

// Characters (UTF-8 code points), not bytes.
size_t CharacterCount(const std::string& text);
// The first `count` characters, or the whole text when it is shorter.
std::string FirstCharacters(const std::string& text, size_t count);

// Decimal milliseconds since 1970-01-01 00:00 UTC as "YYYY-MM-DD HH:MM:SS"
// in UTC+8; "" for a text that is not such a number.
std::string Utc8DateTime(const std::string& millisText);

}  // namespace reward_text
