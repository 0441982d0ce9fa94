#pragma once
// The lookup side shared by the two localization managers: the table format,
// its loading, and the GetString forms.
//
// Table format: UTF-8 text, one entry per line. Lines end at line feeds; a
// carriage return ending a line is dropped and empty lines are skipped.
// Column 0 is the key, then one column per language in the manager's
// language order (column = language value + 1). SplitCsvLine cuts a line.
//
// A value may hold the two characters backslash and n for a line break, an
// asterisk (shown as the word "email") and the placeholders "XXX" and "YYY".
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class LocalizationTableBase {
 public:
  static inline const std::string kNotFound = "String not found!";
  // The platform's line break, put where a value holds backslash-n.
  static inline const std::string kLineBreak = "\n";

  virtual ~LocalizationTableBase() = default;

  // Cuts a line into fields by scanning it from the start; at each position
  // the first of these that fits is taken:
  //  (a) an empty field, when the next character is a comma, CR or LF;
  //  (b) a field in double quotes: one or more characters, each a non-quote
  //      or a doubled quote, taken without the enclosing quotes (doubled
  //      quotes stay doubled);
  //  (c) a run of characters other than comma, CR and LF.
  // One comma after a field, if present, is consumed. So "a,\"b,c\",d" gives
  // a | b,c | d, "a,,b" gives a | (empty) | b, and one empty field at the end
  // of a line gives nothing ("a,b," is a | b).
  static std::vector<std::string> SplitCsvLine(std::string_view line);

  // The table's entry lines: split at line feeds, a trailing CR dropped,
  // empty lines left out; a UTF-8 byte order mark at the start is ignored.
  static std::vector<std::string_view> TableLines(std::string_view text);

  // Text of the key with every backslash-n made a line break (kept so in the
  // table) and every "*" shown as "email"; "String not found!" for an
  // unknown key. The first lookup loads the table.
  std::string GetString(const std::string& key);
  // The stored text with every "XXX" replaced, nothing else changed.
  std::string GetString(const std::string& key, const std::string& XXX);
  // As above, then every "YYY" replaced.
  std::string GetString(const std::string& key, const std::string& XXX, const std::string& YYY);

  // The detected language (the value of the manager's language enumeration);
  // loads the table first if no lookup has yet.
  int GetCurrentLanguage();

  // (Re)loads the table: detects the language, stores it in the preferences,
  // and reads every line. Answers false, with the reason logged and kept in
  // loadError(), when the table is missing or a line has a duplicate key or
  // lacks the needed column; loading stops at such a line and the entries
  // before it stay in use.
  bool LoadLocalization();
  bool isLoaded() const { return localization.has_value(); }
  const std::string& loadError() const { return loadError_; }

 protected:
  struct Settings {
    std::string managerName;    // for log lines
    std::string tableName;      // resource path of the table
    std::string preferenceKey;  // where the detected language is stored
    int englishColumn = -1;     // column kept as the fallback table; -1 for none
  };
  explicit LocalizationTableBase(Settings settings) : settings_(std::move(settings)) {}

  // The language to show, as its enumeration value.
  virtual int DetectLanguage() = 0;

  void EnsureLoaded();
  // Line breaks made real and stored back; "*" shown as "email".
  static std::string Present(std::string& stored);

  std::optional<std::unordered_map<std::string, std::string>> localization;
  // Only with englishColumn >= 0.
  std::optional<std::unordered_map<std::string, std::string>> secondLocalization;
  int currentLanguage = 0;

 private:
  bool Fail(const std::string& reason);

  Settings settings_;
  std::string loadError_;
};

// Every occurrence of `from` in text replaced by `to`, left to right.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

// Fills a composite format the way the tables' "{0}" formats are meant:
// "{n}" is the n-th argument, "{{" and "}}" are single braces; a placeholder
// with no argument, or any other brace, is left as written.
std::string FormatText(std::string_view format, std::initializer_list<std::string> args);

// True when `text` contains `part`, ignoring ASCII case.
bool ContainsIgnoreCase(std::string_view text, std::string_view part);
