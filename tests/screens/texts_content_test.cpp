// The shipped texts: both localization tables, the key list beside them
// (tests/data/text-keys.txt), the keys the code and the templates look up,
// and the SDK language files under assets/Lang/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/resources.h"
#include "screens/language_localization_manager.h"
#include "screens/local_language_localization_manager.h"
#include "screens/localization_table.h"
#include "tests/screens/screens_fixture.h"

namespace fs = std::filesystem;
using orvia::LanguageLocalizationManager;

namespace {

// These names serve three purposes: the table's file name without ".txt", the first cell of each
// key list line, and the table recorded for a used key. They have to match the files on disk and
// the key list exactly.
const std::string kGameTable = "LocalLocalization";
const std::string kLibraryTable = "Localization";

// Binary mode keeps carriage returns visible to the test that forbids them. A file that cannot be
// opened gives an empty string rather than an error, so callers check for emptiness where it
// matters.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

fs::path AssetsDir() { return fs::path(BV_ASSETS_DIR); }
// The parent of the assets directory, which holds only if BV_ASSETS_DIR has no trailing slash:
// parent_path would then strip just the slash.
fs::path SourceRoot() { return AssetsDir().parent_path(); }

// ---- The tables ------------------------------------------------------------

struct TableShape {
  std::string name;
  std::vector<std::string> columns;  // after the key
  // Field indexes count the key as field 0, so field i is named by columns[i - 1].
  size_t sourceColumn;               // field index the translations follow
  size_t chineseColumn;              // field index of the CN column
};

// Translations in the game table follow the Chinese text, so both indexes are 1. With nine
// languages a full line has ten fields.
const TableShape& GameShape() {
  static const TableShape shape{kGameTable, {"CN", "EN", "PT", "ES", "ID", "MaLai", "PH", "TH", "VN"}, 1, 1};
  return shape;
}
// Here English is the source in field 1 and Chinese sits in field 2. With eleven languages a full
// line has twelve fields.
const TableShape& LibraryShape() {
  static const TableShape shape{
      kLibraryTable, {"EN", "CN", "JP", "PT", "KR", "ID", "TH", "PH", "VN", "MaLai", "ES"}, 1, 2};
  return shape;
}
// Any name other than the game table's, the empty one included, gets the library shape.
const TableShape& ShapeOf(const std::string& table) { return table == kGameTable ? GameShape() : LibraryShape(); }

struct TableLine {
  std::string raw;
  std::vector<std::string> fields;
};

// The shipped table cut exactly as the managers cut it.
std::vector<TableLine> ReadTable(const std::string& name) {
  // The lines are views into this string, so it has to outlive the loop, and each line is copied
  // before it is kept.
  const std::string text = ReadFile(AssetsDir() / (name + ".txt"));
  std::vector<TableLine> lines;
  for (std::string_view line : LocalizationTableBase::TableLines(text))
    lines.push_back({std::string(line), LocalizationTableBase::SplitCsvLine(line)});
  return lines;
}

// When a key occurs twice the first line wins, since emplace does not overwrite. The duplicate
// itself is reported by the test that walks every line.
std::map<std::string, std::vector<std::string>> TableByKey(const std::string& name) {
  std::map<std::string, std::vector<std::string>> byKey;
  for (const TableLine& line : ReadTable(name))
    if (!line.fields.empty()) byKey.emplace(line.fields[0], line.fields);
  return byKey;
}

// What a translation must carry over from its source: format placeholders,
// the XXX/YYY slots, rich-text tags and the asterisk shown as "email".
std::multiset<std::string> Placeholders(const std::string& text) {
  // For example "<b>{0}</b> XXX" gives the four tokens <b>, {0}, </b> and XXX. A multiset counts
  // repeats but ignores order, so a translation may move its slots around yet not drop or double
  // one.
  static const std::regex token(R"(\{\d+\}|XXX|YYY|<[^<>]+>|\*)");
  std::multiset<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it)
    found.insert(it->str());
  return found;
}

// The multiset is sorted, so equal sets give equal strings and a failure prints both readably. {0}
// and XXX come out as "XXX {0}", whatever their order in the text; an empty set becomes "-", as in
// the key list.
std::string Join(const std::multiset<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
  return out.empty() ? "-" : out;
}

// ---- The key list ----------------------------------------------------------

struct ListedKey {
  std::string table;
  std::string key;
  std::multiset<std::string> placeholders;
};

// Each line holds three tab-separated cells: table, key and placeholders. The placeholders are
// separated by blanks, or "-" stands for none. Empty lines and lines starting with # are skipped.
std::vector<ListedKey> ReadKeyList() {
  std::vector<ListedKey> keys;
  std::istringstream in(ReadFile(fs::path(BV_TEST_DATA_DIR) / "text-keys.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> parts;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) parts.push_back(cell);
    // A bad line fails the test but reading goes on, so one run reports them all. An empty last
    // cell is not returned by getline and leaves only two parts, which is why a key without
    // placeholders needs the "-".
    EXPECT_EQ(parts.size(), 3u) << "key list line: " << line;
    if (parts.size() != 3) continue;
    ListedKey entry{parts[0], parts[1], {}};
    std::istringstream marks(parts[2]);
    for (std::string mark; marks >> mark;)
      if (mark != "-") entry.placeholders.insert(mark);
    keys.push_back(entry);
  }
  return keys;
}

// ---- Keys used by the code and the templates -------------------------------

struct UsedKey {
  std::string key;
  std::string table;  // empty when the call does not say which manager
  // The source file or template path, used only in failure messages.
  std::string where;
  bool fillsXXX = false;  // a label with an XXX property: the text needs the slot
};

// The source with comments blanked out (string and character literals kept),
// so commented-out calls and examples in comments do not count.
std::string WithoutComments(const std::string& src) {
  // Blanking happens in a copy of equal length and line feeds are kept, so the line structure
  // survives and tokens on either side of a comment do not merge.
  std::string out = src;
  enum { Code, Line, Block, Str, Chr } state = Code;
  for (size_t i = 0; i < src.size(); ++i) {
    const char c = src[i];
    const char next = i + 1 < src.size() ? src[i + 1] : '\0';
    switch (state) {
      case Code:
        // Quotes are tracked as well as comments, so that // inside a string, as in a web address,
        // does not start a comment. Only the first slash is blanked here; the second character is
        // blanked by the state it leads to.
        if (c == '/' && next == '/') state = Line, out[i] = ' ';
        else if (c == '/' && next == '*') state = Block, out[i] = ' ';
        else if (c == '"') state = Str;
        else if (c == '\'') state = Chr;
        break;
      case Line:
        if (c == '\n') state = Code;
        else out[i] = ' ';
        break;
      case Block:
        // Both closing characters are blanked and the slash is stepped over, so it cannot be taken
        // as the start of another comment.
        if (c == '*' && next == '/') out[i] = out[i + 1] = ' ', ++i, state = Code;
        else if (c != '\n') out[i] = ' ';
        break;
      case Str:
      case Chr:
        // The character after a backslash is skipped, so an escaped quote does not end the
        // literal.
        if (c == '\\') ++i;
        else if ((state == Str && c == '"') || (state == Chr && c == '\'')) state = Code;
        break;
    }
  }
  return out;
}

// The calls that look a key up: the managers' Localize, GetString and
// GetSecondString, and the game tier's localize hook.
const char* const kLookupNames = "Localize|GetString|GetSecondString|localize";

std::string TableNamedIn(const std::string& text) {
  // The longer name must be tested first. It contains "LanguageLocalizationManager", so in the
  // other order each game lookup would be credited to the library table.
  if (text.find("LocalLanguageLocalizationManager") != std::string::npos) return kGameTable;
  if (text.find("LanguageLocalizationManager") != std::string::npos) return kLibraryTable;
  return "";
}

// Local wrappers that pass their one string parameter straight to a lookup,
// like `auto text = [](const std::string& key) { return hooks().localize(key); };`:
// name -> the table their body names ("" when it names none).
std::map<std::string, std::string> LookupWrappers(const std::string& code) {
  // Captures the lambda's name, its parameter and its body. The body may not contain braces, so
  // only simple one-block wrappers are recognised.
  static const std::regex lambda(
      R"re(\b(\w+)\s*=\s*\[[^\]]*\]\s*\(\s*const\s+std::string\s*&\s*(\w+)\s*\)\s*(?:->\s*[\w:]+\s*)?\{([^{}]*)\})re");
  std::map<std::string, std::string> wrappers;
  for (auto it = std::sregex_iterator(code.begin(), code.end(), lambda); it != std::sregex_iterator(); ++it) {
    const std::string body = (*it)[3];
    // The pattern is rebuilt for each lambda because it contains the parameter's name. With a
    // parameter called key it accepts localize(key) and GetString(key, ...), but not a lookup of
    // some other variable.
    const std::regex forwards(std::string(R"re(\b(?:)re") + kLookupNames + R"re()\s*\(\s*)re" + (*it)[2].str() +
                              R"re(\s*[,)])re");
    if (std::regex_search(body, forwards)) wrappers[(*it)[1]] = TableNamedIn(body);
  }
  return wrappers;
}

// Every key passed to a lookup in the given sources, as a literal or as a
// constant defined in any of them, directly or through a local wrapper. The
// preferences store's GetString is no lookup; a call whose argument is
// neither (a parameter, an expression) cannot be checked here.
std::vector<UsedKey> KeysInSources(const std::map<std::string, std::string>& sources) {
  // Only constants whose names start with k and that are set from a string literal are known. They
  // are stored by bare name across the sources, so one name should not carry different keys in two
  // files.
  static const std::regex constant(R"re(\b(k\w*)\s*=\s*"((?:[^"\\]|\\.)*)")re");
  std::map<std::string, std::string> constants;
  std::map<std::string, std::string> cleaned;
  // Constants are gathered from all sources before any call is examined, because a file may use a
  // constant defined in one that comes later in the map, as a.cpp does with a.h.
  for (const auto& [file, text] : sources) {
    cleaned[file] = WithoutComments(text);
    const std::string& code = cleaned[file];
    for (auto it = std::sregex_iterator(code.begin(), code.end(), constant); it != std::sregex_iterator(); ++it)
      constants[(*it)[1]] = (*it)[2];
  }
  std::vector<UsedKey> used;
  for (const auto& [file, code] : cleaned) {
    const std::map<std::string, std::string> wrappers = LookupWrappers(code);
    // Wrapper names are added for this file alone, so a local lambda called text does not turn
    // calls of text() elsewhere into lookups.
    std::string names = kLookupNames;
    for (const auto& [name, table] : wrappers) names += "|" + name;
    // Group 1 is the qualifier, group 2 the function and group 3 the argument. In
    // LanguageLocalizationManager::GetInstance()->GetString("cashLimit", "5") the qualifier runs
    // up to the arrow and the argument is "cashLimit". The argument must be followed by a comma or
    // a closing parenthesis, so a literal that is only part of an expression does not match.
    const std::regex call(R"re(((?:[\w:]+::)?(?:GetInstance\(\)\s*->\s*)?)\b()re" + names +
                          R"re()\s*\(\s*("(?:[^"\\]|\\.)*"|[A-Za-z_][\w:]*)\s*[,)])re");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it) {
      const std::string qualifier = (*it)[1];
      if (qualifier.find("PlayerPrefs") != std::string::npos) continue;
      std::string argument = (*it)[3];
      std::string key;
      if (argument.front() == '"') {
        // Drops the surrounding quotes; escapes inside the literal stay as they are written in the
        // source.
        key = argument.substr(1, argument.size() - 2);
      } else {
        // A qualified constant such as Texts::kTitleKey is looked up as kTitleKey, the form under
        // which it was stored.
        const size_t colon = argument.rfind("::");
        const std::string name = colon == std::string::npos ? argument : argument.substr(colon + 2);
        const auto found = constants.find(name);
        if (found == constants.end()) continue;
        key = found->second;
      }
      const auto wrapper = wrappers.find((*it)[2]);
      // A wrapper's own table takes precedence, even when it is empty, because the qualifier in
      // front of a local lambda says nothing about the manager.
      const std::string table = wrapper != wrappers.end() ? wrapper->second : TableNamedIn(qualifier);
      used.push_back({key, table, file, false});
    }
  }
  return used;
}

// Label components in a template tree: their textID, or with an empty one
// the text of the Text component on the same object.
void KeysInTemplate(const nlohmann::json& node, const std::string& where, std::vector<UsedKey>& used) {
  // A discarded parse result is no object either, so a broken template adds no keys.
  if (!node.is_object()) return;
  if (node.contains("components") && node["components"].is_array()) {
    // The text is found in a pass of its own, since the Text component may stand after the label
    // that needs it.
    std::string ownText;
    for (const nlohmann::json& component : node["components"])
      if (component.value("type", "") == "Text") ownText = component.value("text", "");
    for (const nlohmann::json& component : node["components"]) {
      const std::string type = component.value("type", "");
      if (type != "LocalLocalizedText" && type != "LocalizedText") continue;
      std::string key = component.value("textID", "");
      if (key.empty()) key = ownText;
      // Only a non-empty XXX property asks for a slot in the text.
      used.push_back({key, type == "LocalLocalizedText" ? kGameTable : kLibraryTable, where,
                      !component.value("XXX", "").empty()});
    }
  }
  if (node.contains("children") && node["children"].is_array())
    for (const nlohmann::json& child : node["children"]) KeysInTemplate(child, where, used);
}

std::vector<UsedKey> KeysInTemplates() {
  std::vector<UsedKey> used;
  for (const char* folder : {"UI", "Prefabs"}) {
    const fs::path dir = AssetsDir() / folder;
    // A folder that does not exist is passed over without a failure.
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (entry.path().extension() != ".json") continue;
      // With exceptions turned off, malformed JSON comes back as a discarded value. The file is
      // then reported by name and the remaining templates are still scanned.
      const nlohmann::json tree = nlohmann::json::parse(ReadFile(entry.path()), nullptr, false);
      EXPECT_FALSE(tree.is_discarded()) << entry.path();
      KeysInTemplate(tree, entry.path().string(), used);
    }
  }
  return used;
}

// Maps each source's path, relative to the root, to its full text. Missing folders are skipped, so
// a wrong root shows up only as an empty result, which the test using the scan guards against.
std::map<std::string, std::string> GameSources() {
  std::map<std::string, std::string> sources;
  for (const char* folder : {"game", "screens", "reward", "ads", "ui"}) {
    const fs::path dir = SourceRoot() / folder;
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
        sources[entry.path().lexically_relative(SourceRoot()).string()] = ReadFile(entry.path());
    }
  }
  return sources;
}

// ---- Tests -----------------------------------------------------------------

TEST(TextKeyScan, FindsLiteralAndConstantKeysAndTheirManager) {
  // The first sample covers direct calls, a constant, an unknown variable, the preferences store,
  // comments and a call inside a string; the second covers wrappers. The lookup through manager->
  // yields "yue@" because the expression does not name the manager's class.
  const std::map<std::string, std::string> sources = {
      {"a.cpp",
       "static inline const std::string kTitleKey = \"标题\";\n"
       "void F() {\n"
       "  Show(LocalLanguageLocalizationManager::Localize(\"宝石不足\"));\n"
       "  Show(orvia::LanguageLocalizationManager::GetInstance()->GetString(\"cashLimit\", \"5\"));\n"
       "  Show(LanguageLocalizationManager::GetInstance()->GetSecondString(\"gongxi\"));\n"
       "  Show(LocalLanguageLocalizationManager::Localize(kTitleKey));\n"
       "  Show(manager->GetString(\"yue\"));\n"
       "  engine::PlayerPrefs::GetString(\"Music\");\n"
       "  // Localize(\"commented\");\n"
       "  /* GetString(\"blocked\") */\n"
       "  Show(LocalLanguageLocalizationManager::Localize(key));\n"
       "  Show(\"Localize(\\\"inside a string\\\")\");\n"
       "}\n"},
      {"b.cpp",
       "std::string Name() {\n"
       "  auto text = [](const std::string& key) { return hooks().localize ? hooks().localize(key) : key; };\n"
       "  auto game = [](const std::string& k) { return LocalLanguageLocalizationManager::Localize(k); };\n"
       "  auto other = [](const std::string& k) { return k + \"!\"; };\n"
       "  return text(\"无尽模式\") + game(\"开\") + other(\"not a key\") + hooks().localize(\"关\");\n"
       "}\n"}};
  std::vector<std::string> found;
  for (const UsedKey& used : KeysInSources(sources)) found.push_back(used.key + "@" + used.table);
  // Sorting makes the result independent of scan order. Comparison is by bytes, so the ASCII keys
  // come before the Chinese ones.
  std::sort(found.begin(), found.end());
  const std::vector<std::string> expected = {"cashLimit@Localization", "gongxi@Localization", "yue@",
                                             "关@", "宝石不足@LocalLocalization", "开@LocalLocalization",
                                             "无尽模式@", "标题@LocalLocalization"};
  EXPECT_EQ(found, expected);
}

TEST(TextKeyScan, LabelsInTemplatesUseTheirTextIdOrTheirOwnText) {
  const nlohmann::json tree = nlohmann::json::parse(R"({
    "name": "Root",
    "children": [
      {"name": "A", "components": [{"type": "Text", "text": "音乐"}, {"type": "LocalLocalizedText"}]},
      {"name": "B", "components": [{"type": "Text", "text": "x"},
                                   {"type": "LocalizedText", "textID": "WINNERS", "XXX": "7"}]},
      {"name": "C", "components": [{"type": "Text", "text": "not looked up"}],
       "children": [{"name": "D", "components": [{"type": "Text", "text": "开"},
                                                  {"type": "LocalLocalizedText", "textID": ""}]}]}
    ]})");
  std::vector<UsedKey> used;
  // A has no textID and falls back to its Text, B's textID wins over its Text "x", and C has no
  // label at all. D, nested below C with an empty textID, shows that the walk goes down more than
  // one level.
  KeysInTemplate(tree, "t", used);
  std::vector<std::string> found;
  for (const UsedKey& u : used) found.push_back(u.key + "@" + u.table + (u.fillsXXX ? "+XXX" : ""));
  EXPECT_EQ(found, (std::vector<std::string>{"音乐@LocalLocalization", "WINNERS@Localization+XXX",
                                             "开@LocalLocalization"}));
}

TEST(TextsContent, EveryKeyTheCodeOrATemplateLooksUpIsListedAndInItsTable) {
  const std::vector<ListedKey> listed = ReadKeyList();
  const auto game = TableByKey(kGameTable);
  const auto library = TableByKey(kLibraryTable);
  std::vector<UsedKey> used = KeysInSources(GameSources());
  // Without this check an empty scan would let the loop below pass without testing anything.
  ASSERT_FALSE(used.empty()) << "the scan found no lookups at all under " << SourceRoot();
  const std::vector<UsedKey> labels = KeysInTemplates();
  used.insert(used.end(), labels.begin(), labels.end());
  for (const UsedKey& u : used) {
    const bool inGame = game.count(u.key) > 0;
    const bool inLibrary = library.count(u.key) > 0;
    // A use whose table is unknown is satisfied by an entry for either table; otherwise both key
    // and table must match.
    const bool listedThere = std::any_of(listed.begin(), listed.end(), [&](const ListedKey& l) {
      return l.key == u.key && (u.table.empty() || l.table == u.table);
    });
    EXPECT_TRUE(listedThere) << "\"" << u.key << "\" (" << u.where << ") is not in tests/data/text-keys.txt";
    // Only template labels set this flag, and they always name their table. An absent key is left
    // to the checks below, so it is not reported here as a missing slot.
    if (u.fillsXXX) {
      const auto& table = u.table == kGameTable ? game : library;
      const auto it = table.find(u.key);
      if (it != table.end())
        EXPECT_NE(it->second[ShapeOf(u.table).sourceColumn].find("XXX"), std::string::npos)
            << "\"" << u.key << "\" (" << u.where << ") is given an XXX its text has no slot for";
    }
    if (u.table == kGameTable) EXPECT_TRUE(inGame) << "\"" << u.key << "\" (" << u.where << ") missing from " << kGameTable;
    else if (u.table == kLibraryTable) EXPECT_TRUE(inLibrary) << "\"" << u.key << "\" (" << u.where << ") missing from " << kLibraryTable;
    else EXPECT_TRUE(inGame || inLibrary) << "\"" << u.key << "\" (" << u.where << ") is in neither table";
  }
}

TEST(TextsContent, TheKeyListAndTheTablesHoldTheSameKeys) {
  const std::vector<ListedKey> listed = ReadKeyList();
  // An unreadable key list also arrives here as an empty one.
  ASSERT_FALSE(listed.empty());
  std::map<std::string, std::set<std::string>> listedByTable;
  for (const ListedKey& l : listed) {
    ASSERT_TRUE(l.table == kGameTable || l.table == kLibraryTable) << l.table;
    // The same key may be listed once for each table, but not twice for one.
    EXPECT_TRUE(listedByTable[l.table].insert(l.key).second) << l.key << " listed twice for " << l.table;
  }
  for (const std::string& table : {kGameTable, kLibraryTable}) {
    std::set<std::string> inTable;
    for (const auto& [key, fields] : TableByKey(table)) inTable.insert(key);
    // Comparing whole sets catches both directions: a table key missing from the list and a listed
    // key missing from the table.
    EXPECT_EQ(inTable, listedByTable[table]) << table << " and the key list disagree";
  }
}

TEST(TextsContent, EveryLineHasEveryColumnFilledWithoutStrayCharacters) {
  for (const TableShape* shape : {&GameShape(), &LibraryShape()}) {
    // The raw text is checked beside the cut lines, so stray characters are seen whatever the line
    // cutter does with them.
    const std::string text = ReadFile(AssetsDir() / (shape->name + ".txt"));
    // Must stop here for an empty file, because text.back() below needs at least one character.
    ASSERT_FALSE(text.empty()) << shape->name;
    EXPECT_EQ(text.find('\t'), std::string::npos) << shape->name << " holds a tab";
    EXPECT_EQ(text.find('\r'), std::string::npos) << shape->name << " holds a carriage return";
    EXPECT_EQ(text.back(), '\n') << shape->name << " does not end with a line feed";
    std::set<std::string> keys;
    for (const TableLine& line : ReadTable(shape->name)) {
      ASSERT_FALSE(line.fields.empty());
      const std::string& key = line.fields[0];
      EXPECT_TRUE(keys.insert(key).second) << shape->name << ": \"" << key << "\" twice";
      // Fatal, because the loop below names field i by columns[i - 1] and an extra field would
      // read past the end of the list.
      ASSERT_EQ(line.fields.size(), shape->columns.size() + 1) << shape->name << ": " << line.raw;
      for (size_t i = 0; i < line.fields.size(); ++i) {
        const std::string& field = line.fields[i];
        const std::string where = shape->name + " \"" + key + "\" " + (i == 0 ? "key" : shape->columns[i - 1]);
        EXPECT_FALSE(field.empty()) << where;
        // front() and back() are undefined on an empty string, so a blank field is reported once
        // and left.
        if (field.empty()) continue;
        EXPECT_EQ(field.find('"'), std::string::npos) << where << ": quotes would be kept doubled";
        EXPECT_NE(field.front(), ' ') << where << ": leading blank";
        EXPECT_NE(field.back(), ' ') << where << ": trailing blank";
      }
    }
  }
}

TEST(TextsContent, EveryTranslationKeepsTheSourcePlaceholders) {
  const std::vector<ListedKey> listed = ReadKeyList();
  for (const ListedKey& l : listed) {
    const auto table = TableByKey(l.table);
    const auto it = table.find(l.key);
    if (it == table.end()) continue;  // reported by the key list test
    const TableShape& shape = ShapeOf(l.table);
    const std::vector<std::string>& fields = it->second;
    ASSERT_EQ(fields.size(), shape.columns.size() + 1) << l.key;
    const std::string& source = fields[shape.sourceColumn];
    // The comparison runs in two steps: the source text against the key list, then every column
    // against the source. A slot removed from all languages at once is therefore still noticed by
    // the first step.
    EXPECT_EQ(Join(Placeholders(source)), Join(l.placeholders))
        << l.table << " \"" << l.key << "\": source " << shape.columns[shape.sourceColumn - 1];
    // Starts at 1 because field 0 is the key, which need not contain the placeholders.
    for (size_t i = 1; i < fields.size(); ++i)
      EXPECT_EQ(Join(Placeholders(fields[i])), Join(Placeholders(source)))
          << l.table << " \"" << l.key << "\" " << shape.columns[i - 1] << ": " << fields[i];
  }
}

// Dollar amounts stay dollars: every column writes "$" where the source does,
// the Chinese one says 美元.
TEST(TextsContent, DollarAmountsStayDollarsInEveryLanguage) {
  const TableShape& shape = LibraryShape();
  for (const auto& [key, fields] : TableByKey(kLibraryTable)) {
    ASSERT_EQ(fields.size(), shape.columns.size() + 1) << key;
    const std::string& source = fields[shape.sourceColumn];
    // The number of signs matters, not just their presence: a source with two amounts needs two
    // signs in each column other than Chinese.
    const auto dollars = std::count(source.begin(), source.end(), '$');
    for (size_t i = 1; i < fields.size(); ++i) {
      if (i == shape.chineseColumn) {
        EXPECT_EQ(fields[i].find('$'), std::string::npos) << key << " CN: " << fields[i];
        // Compares two truth values, so 美元 has to appear exactly when the source has a dollar
        // sign. A Chinese text that mentions dollars without one in the source fails as well.
        EXPECT_EQ(fields[i].find("美元") != std::string::npos, dollars > 0) << key << " CN: " << fields[i];
      } else {
        EXPECT_EQ(std::count(fields[i].begin(), fields[i].end(), '$'), dollars)
            << key << " " << shape.columns[i - 1] << ": " << fields[i];
      }
    }
  }
}

// A column shifted by one (a missing or extra field) puts a text under the
// wrong language; the scripts of CN, JP, KR and TH show it.
bool HasCodePointIn(const std::string& utf8, char32_t low, char32_t high) {
  // Decodes UTF-8 by hand. The lead byte gives the length and the top bits, and each following
  // byte adds six more. For 开, bytes E5 BC 80, the value goes from 5 to 0x17C to 0x5F00, which
  // lies in the range 0x4E00 to 0x9FFF.
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = c;
    size_t len = 1;
    if (c >= 0xF0) cp = c & 0x07, len = 4;
    else if (c >= 0xE0) cp = c & 0x0F, len = 3;
    else if (c >= 0xC0) cp = c & 0x1F, len = 2;
    // The bound on i + k keeps a sequence cut off at the end of the string from reading beyond it.
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    if (cp >= low && cp <= high) return true;
    i += len;
  }
  return false;
}

bool HasLetters(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Any byte from 0x80 up counts as a letter, so Chinese or Thai text qualifies while digits,
    // signs and ASCII punctuation do not.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
  });
}

TEST(TextsContent, EachColumnIsWrittenInItsLanguagesScript) {
  struct Script {
    const char* column;
    // Both ends of a range belong to it. A script with a single range repeats it in the second
    // pair, so the check needs no special case.
    char32_t low, high;
    char32_t low2, high2;
  };
  const std::vector<Script> scripts = {
      {"CN", 0x4E00, 0x9FFF, 0x4E00, 0x9FFF},
      {"JP", 0x3040, 0x30FF, 0x4E00, 0x9FFF},  // kana or kanji
      {"KR", 0xAC00, 0xD7AF, 0xAC00, 0xD7AF},
      {"TH", 0x0E00, 0x0E7F, 0x0E00, 0x0E7F},
  };
  for (const TableShape* shape : {&GameShape(), &LibraryShape()}) {
    for (const auto& [key, fields] : TableByKey(shape->name)) {
      ASSERT_EQ(fields.size(), shape->columns.size() + 1) << key;
      for (const Script& script : scripts) {
        const auto column = std::find(shape->columns.begin(), shape->columns.end(), script.column);
        // The game table has no JP or KR column, so those scripts are checked in the library table
        // only.
        if (column == shape->columns.end()) continue;
        // One is added because the column list leaves out the key that occupies field 0.
        const std::string& text = fields[static_cast<size_t>(column - shape->columns.begin()) + 1];
        if (!HasLetters(text)) continue;  // "${0}" is the same everywhere
        // One character of the script is enough, so a text may mix in Latin names or numbers.
        EXPECT_TRUE(HasCodePointIn(text, script.low, script.high) || HasCodePointIn(text, script.low2, script.high2))
            << shape->name << " \"" << key << "\" " << script.column << ": " << text;
      }
      // Latin columns hold no CJK or Thai text.
      for (size_t i = 0; i < shape->columns.size(); ++i) {
        const std::string& c = shape->columns[i];
        if (c == "CN" || c == "JP" || c == "KR" || c == "TH") continue;
        // The middle range runs from kana through the Chinese characters. Accented Latin letters,
        // including the Vietnamese ones around U+1EA0, lie outside all three ranges.
        EXPECT_FALSE(HasCodePointIn(fields[i + 1], 0x0E00, 0x0E7F) || HasCodePointIn(fields[i + 1], 0x3040, 0x9FFF) ||
                     HasCodePointIn(fields[i + 1], 0xAC00, 0xD7AF))
            << shape->name << " \"" << key << "\" " << c << ": " << fields[i + 1];
      }
    }
  }
}

// Through the real managers, for a device in each language: the table loads
// without an error logged, and every listed key gives a non-empty text whose
// formats fill in.
struct LanguageCase {
  const char* tag;
  // Matches the zero-based position in the game table's column list: PT is 2, VN is 8. Japanese
  // and Korean have no column there and expect 1, which is EN.
  int gameLanguage;
  orvia::NativeSystemLanguage libraryLanguage;
};

class ShippedTablesTest : public ScreensTest {};

TEST_F(ShippedTablesTest, LoadWithoutErrorsAndAnswerEveryKeyInEveryLanguage) {
  using L = orvia::NativeSystemLanguage;
  // The zh_CN case expects English from both managers, although both tables have a Chinese column.
  const std::vector<LanguageCase> cases = {
      {"en_US", 1, L::EN}, {"zh_CN", 1, L::EN}, {"ja_JP", 1, L::JP},     {"pt_BR", 2, L::PT},
      {"ko_KR", 1, L::KR}, {"in_ID", 4, L::ID}, {"th_TH", 7, L::TH},     {"fil_PH", 6, L::PH},
      {"vi_VN", 8, L::VN}, {"ms_MY", 5, L::MaLai}, {"es_MX", 3, L::ES},
  };
  const std::vector<ListedKey> listed = ReadKeyList();
  for (const LanguageCase& c : cases) {
    // The tag has to be set before the managers load. Both managers are created anew for each
    // case, so no language chosen earlier carries over.
    SetLanguageTag(c.tag);
    engine::LogCapture log;
    LocalLanguageLocalizationManager game;
    LanguageLocalizationManager library;
    // Fatal, since after a failed load every key below would fail too and bury the cause given by
    // loadError().
    ASSERT_TRUE(game.LoadLocalization()) << c.tag << ": " << game.loadError();
    ASSERT_TRUE(library.LoadLocalization()) << c.tag << ": " << library.loadError();
    EXPECT_EQ(game.GetCurrentLanguage(), c.gameLanguage) << c.tag;
    EXPECT_EQ(library.GetCurrentLanguage(), static_cast<int>(c.libraryLanguage)) << c.tag;
    for (const ListedKey& l : listed) {
      // The cast on one side gives both branches the common base type, so the choice yields a
      // reference and not a compile error.
      LocalizationTableBase& manager = l.table == kGameTable ? static_cast<LocalizationTableBase&>(game) : library;
      const std::string text = manager.GetString(l.key);
      EXPECT_NE(text, LocalizationTableBase::kNotFound) << c.tag << " " << l.key;
      EXPECT_FALSE(text.empty()) << c.tag << " " << l.key;
      if (l.placeholders.count("{0}")) {
        // The blanks around 12 tell the inserted value apart from digits already in the text:
        // "120" in a translation would not satisfy the check.
        const std::string filled = FormatText(text, {" 12 "});
        EXPECT_NE(filled.find(" 12 "), std::string::npos) << c.tag << " " << l.key << ": " << filled;
        EXPECT_EQ(filled.find("{0}"), std::string::npos) << c.tag << " " << l.key << ": " << filled;
      }
      // With no arguments to fill in, both library lookups have to give the same text.
      if (l.table == kLibraryTable) EXPECT_EQ(library.GetSecondString(l.key), text) << c.tag << " " << l.key;
    }
    // Checked after the lookups, so errors logged while reading keys count as well as those from
    // loading.
    for (const auto& line : log.Lines())
      EXPECT_NE(line.level, engine::LogLevel::Error) << c.tag << ": " << line.text;
  }
}

// ---- The SDK language files -------------------------------------------------

// Read the way the facility reads them: a resource path without extension.
std::optional<nlohmann::json> ReadJson(const std::string& resource) {
  // The root is global, so it is set for this one load and cleared again before any early return.
  engine::Resources::SetRoot(AssetsDir());
  const std::optional<std::string> text = engine::Resources::LoadText(resource);
  engine::Resources::SetRoot({});
  if (!text) return std::nullopt;
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  // A missing file and malformed JSON give the same empty result; the callers' messages name both
  // possibilities.
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

TEST(LangFiles, EachCodeHasTheSameKeysWithTextsThatKeepTheirPlaceholders) {
  std::map<std::string, std::map<std::string, std::string>> byCode;
  for (const char* code : {"cn", "en"}) {
    const std::optional<nlohmann::json> doc = ReadJson("Lang/" + std::string(code));
    // Fatal, because the lines below dereference the document.
    ASSERT_TRUE(doc) << "Lang/" << code << " is missing or not JSON";
    ASSERT_TRUE(doc->contains("fontPath") && (*doc)["fontPath"].is_string()) << code;
    // The font is loaded by this name; an empty resource path is refused with an error.
    EXPECT_FALSE((*doc)["fontPath"].get<std::string>().empty()) << code;
    ASSERT_TRUE(doc->contains("items") && (*doc)["items"].is_array()) << code;
    ASSERT_FALSE((*doc)["items"].empty()) << code;
    for (const nlohmann::json& item : (*doc)["items"]) {
      // The types are checked before the conversions below, which would throw on a value that is
      // not a string.
      ASSERT_TRUE(item.is_object() && item.contains("key") && item["key"].is_string() && item.contains("value") &&
                  item["value"].is_string())
          << code << ": " << item.dump();
      const std::string key = item["key"];
      const std::string value = item["value"];
      EXPECT_FALSE(key.empty()) << code;
      EXPECT_FALSE(value.empty()) << code << " " << key;
      EXPECT_TRUE(byCode[code].emplace(key, value).second) << code << ": \"" << key << "\" twice";
    }
  }
  std::set<std::string> cnKeys, enKeys;
  for (const auto& [key, value] : byCode["cn"]) cnKeys.insert(key);
  for (const auto& [key, value] : byCode["en"]) enKeys.insert(key);
  // Both files must define the same keys, so neither language falls short of a text the other has.
  EXPECT_EQ(cnKeys, enKeys);
  for (const auto& [key, value] : byCode["en"]) {
    // The key itself serves as the source text here, so the English value must carry the same
    // placeholders as its key.
    EXPECT_EQ(Join(Placeholders(value)), Join(Placeholders(key))) << key;
    // Kana or Chinese characters in the English file mean that a source text was left in place.
    EXPECT_FALSE(HasCodePointIn(value, 0x3040, 0x9FFF)) << "en \"" << key << "\" is not translated: " << value;
  }
}

TEST(LangFiles, NameListsExistForTheFallbackCodeAndHoldDistinctNames) {
  for (const char* code : {"en", "cn"}) {
    const std::optional<nlohmann::json> doc = ReadJson("Lang/name/" + std::string(code));
    ASSERT_TRUE(doc) << "Lang/name/" << code << " is missing or not JSON";
    ASSERT_TRUE(doc->contains("names") && (*doc)["names"].is_array()) << code;
    ASSERT_FALSE((*doc)["names"].empty()) << code;
    // A new set for each file: a name may not repeat within one list but may appear in both.
    std::set<std::string> names;
    for (const nlohmann::json& name : (*doc)["names"]) {
      ASSERT_TRUE(name.is_string()) << code;
      EXPECT_FALSE(name.get<std::string>().empty()) << code;
      EXPECT_TRUE(names.insert(name.get<std::string>()).second) << code << ": " << name.get<std::string>() << " twice";
    }
  }
}

}  // namespace
