/*
 * Reads a CSV text table into a map from key to text and answers lookups for one language.
 * LoadLocalization cuts the asset into lines with TableLines, splits each with SplitCsvLine and
 * stores the field of the detected column, plus the English one when configured. Each GetString
 * overload loads the table on first use through EnsureLoaded; the one without placeholders
 * finishes in Present, the others in ReplaceAll. The free functions at the end do plain
 * replacement, numbered formatting and case-insensitive search.
 */
#include "screens/localization_table.h"

#include <utility>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"

namespace {

bool IsFieldEnd(char c) { return c == ',' || c == '\r' || c == '\n'; }

// Folds ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Where a quoted field starting at `open` closes, or npos when it cannot be
// read as one. The content is one or more items, each a non-quote or a
// doubled quote, matched greedily: it ends at the first lone quote; running
// off the end of the line, it falls back to its last doubled quote, whose
// first half then closes the field.
size_t QuotedFieldClose(std::string_view line, size_t open) {
  size_t lastPair = std::string_view::npos;
  size_t q = open + 1;
  while (q < line.size()) {
    if (line[q] != '"') {
      ++q;
    } else if (q + 1 < line.size() && line[q + 1] == '"') {
      lastPair = q;
      q += 2;
    } else {
      return q > open + 1 ? q : std::string_view::npos;
    }
  }
  // For a quote, the letter a and two more quotes, the scan runs off the end with the pair at
  // index 2. That index becomes the close, the content is a, and the last quote is left for the
  // next field.
  if (lastPair != std::string_view::npos && lastPair > open + 1) return lastPair;
  return std::string_view::npos;
}

}  // namespace

std::vector<std::string> LocalizationTableBase::SplitCsvLine(std::string_view line) {
  std::vector<std::string> fields;
  size_t pos = 0;
  auto skipComma = [&] {
    if (pos < line.size() && line[pos] == ',') ++pos;
  };
  // Each field consumes the comma after it, so "a,,b" gives a, an empty field and b, while "a,"
  // gives only a.
  while (pos < line.size()) {
    const char c = line[pos];
    if (IsFieldEnd(c)) {
      fields.emplace_back();
      // At a comma the empty field takes the comma with it; at a CR or LF
      // it takes nothing and the scan steps past that character.
      ++pos;
      continue;
    }
    if (c == '"') {
      const size_t close = QuotedFieldClose(line, pos);
      if (close != std::string_view::npos) {
        fields.emplace_back(line.substr(pos + 1, close - pos - 1));
        pos = close + 1;
        skipComma();
        continue;
      }
    }
    size_t end = pos;
    while (end < line.size() && !IsFieldEnd(line[end])) ++end;
    fields.emplace_back(line.substr(pos, end - pos));
    pos = end;
    skipComma();
  }
  return fields;
}

// The views point into the caller's text, which has to outlive them. Empty lines are dropped, and
// line feeds split without regard to quotes, so a field cannot span lines; texts write a break as
// a backslash and an n, which Present converts.
std::vector<std::string_view> LocalizationTableBase::TableLines(std::string_view text) {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // Left in place, the byte order mark would become part of the first key and lookups of that key
  // would miss.
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    if (feed == std::string_view::npos) break;
    text.remove_prefix(feed + 1);
  }
  return lines;
}

// Returns false in every case, so LoadLocalization can record, log and leave in one statement.
bool LocalizationTableBase::Fail(const std::string& reason) {
  loadError_ = settings_.managerName + ": " + reason;
  engine::Log::Error(loadError_);
  return false;
}

bool LocalizationTableBase::LoadLocalization() {
  loadError_.clear();
  const std::optional<std::string> text = engine::Resources::LoadText(settings_.tableName);
  // The map is created before anything can fail. After an error it still exists, so EnsureLoaded
  // does not try again and the lookups can dereference it.
  localization.emplace();
  if (settings_.englishColumn >= 0) secondLocalization.emplace();
  currentLanguage = DetectLanguage();
  // Stored ahead of the missing-table exit, so the preference is written even when no text can be
  // loaded.
  engine::PlayerPrefs::SetInt(settings_.preferenceKey, currentLanguage);
  if (!text) return Fail("localization table " + settings_.tableName + " is missing");

  // Field 0 is the key, so language 2 reads fields[3] and each row needs at least four fields.
  const size_t column = static_cast<size_t>(currentLanguage) + 1;
  for (std::string_view line : TableLines(*text)) {
    std::vector<std::string> fields = SplitCsvLine(line);
    const std::string key = fields.empty() ? std::string() : fields[0];
    const bool hasEnglish = settings_.englishColumn < 0 || fields.size() > static_cast<size_t>(settings_.englishColumn);
    // One short row or repeated key ends the load: rows before it stay usable, and keys after it
    // answer kNotFound.
    if (fields.size() <= column || !hasEnglish)
      return Fail("key \"" + key + "\" in " + settings_.tableName + " has no text in column " + std::to_string(column));
    if (localization->count(key))
      return Fail("key \"" + key + "\" appears twice in " + settings_.tableName);
    localization->emplace(key, fields[column]);
    if (secondLocalization) secondLocalization->emplace(key, fields[static_cast<size_t>(settings_.englishColumn)]);
  }
  return true;
}

void LocalizationTableBase::EnsureLoaded() {
  if (!localization) LoadLocalization();
}

// The line-break replacement is written back into the map entry, while the star replacement
// affects only the returned copy. The reference must therefore be to the stored text, not to a
// temporary.
std::string LocalizationTableBase::Present(std::string& stored) {
  stored = ReplaceAll(std::move(stored), "\\n", kLineBreak);
  return ReplaceAll(stored, "*", "email");
}

std::string LocalizationTableBase::GetString(const std::string& key) {
  EnsureLoaded();
  const auto it = localization->find(key);
  if (it == localization->end()) return kNotFound;
  return Present(it->second);
}

std::string LocalizationTableBase::GetString(const std::string& key, const std::string& XXX) {
  EnsureLoaded();
  const auto it = localization->find(key);
  if (it == localization->end()) return kNotFound;
  return ReplaceAll(it->second, "XXX", XXX);
}

std::string LocalizationTableBase::GetString(const std::string& key, const std::string& XXX, const std::string& YYY) {
  EnsureLoaded();
  const auto it = localization->find(key);
  if (it == localization->end()) return kNotFound;
  // YYY is replaced in the result of the first pass, so a "YYY" inside the XXX argument is
  // replaced too.
  return ReplaceAll(ReplaceAll(it->second, "XXX", XXX), "YYY", YYY);
}

// Loading is what sets currentLanguage, so asking for the language may read the whole table.
int LocalizationTableBase::GetCurrentLanguage() {
  EnsureLoaded();
  return currentLanguage;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // An empty pattern would match at the same position forever, as start would not advance.
  if (from.empty()) return text;
  size_t at = text.find(from);
  if (at == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (at != std::string::npos) {
    out.append(text, start, at - start);
    out.append(to);
    // The search goes on in the original text behind the hit, so inserted text is not scanned
    // again: replacing "a" with "aa" in "aba" gives "aabaa".
    start = at + from.size();
    at = text.find(from, start);
  }
  out.append(text, start, std::string::npos);
  return out;
}

// With the arguments x and y, "{1}-{0}" gives "y-x" and "{{" gives a single brace. A placeholder
// without a matching argument, such as "{7}", is copied as it stands.
std::string FormatText(std::string_view format, std::initializer_list<std::string> args) {
  std::string out;
  out.reserve(format.size());
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      out.push_back(c);
      i += 2;
      continue;
    }
    if (c == '{') {
      size_t j = i + 1;
      size_t index = 0;
      bool digits = false;
      // Stopping once index reaches the argument count keeps a long run of digits from overflowing
      // it.
      while (j < format.size() && format[j] >= '0' && format[j] <= '9' && index < args.size()) {
        index = index * 10 + static_cast<size_t>(format[j] - '0');
        digits = true;
        ++j;
      }
      if (digits && j < format.size() && format[j] == '}' && index < args.size()) {
        out.append(*(args.begin() + index));
        i = j + 1;
        continue;
      }
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
  // An empty part counts as found in any text, even an empty one.
  if (part.empty()) return true;
  if (part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < part.size() && Lower(text[i + k]) == Lower(part[k])) ++k;
    if (k == part.size()) return true;
  }
  return false;
}
