/*
 * Checks the mapping between JSON and C++ records declared with the BV_JSON_RECORD macros. Read
 * fills a value from a parsed document and Write builds a document from one; Parse and WriteText
 * do the same from and to text. Reading returns a result that tests as true on success and
 * otherwise carries an error text. Sample has fields of many kinds, with defaults that show when a
 * key was left out. Tests of failing input start from Changed(), whose fields all differ from the
 * defaults, so that both a reset and a partly read record would be noticed.
 */
#include "platform/json_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

// Read from its number: 0 gives First, while the string "Second" is refused.
enum class Kind : int { First = 0, Second = 1, Third = 2 };

// The defaults are not zero or empty, so a field that keeps its default can be told from one that
// was cleared.
struct Inner {
  int rewardTimes = 2;
  float scale = 0.5f;
  std::string name = "in";
  bool operator==(const Inner&) const = default;
};
// The field names listed here become the JSON keys, and their order is the order in which they are
// written.
BV_JSON_RECORD(Inner, rewardTimes, scale, name)

struct Base {
  std::string label = "base";
  bool operator==(const Base&) const = default;
};
BV_JSON_RECORD(Base, label)

// One field of every supported kind, on top of an inherited one.
struct Sample : Base {
  int count = 7;
  std::int64_t big = 1;
  std::uint32_t mask = 3;
  float ratio = 0.8f;
  double precise = 1.0;
  bool flag = true;
  std::string text = "hi";
  Kind kind = Kind::Second;
  Inner adConfig;
  std::vector<int> numbers{1, 2};
  std::vector<Inner> inners;
  std::map<std::string, int> counts{{"a", 1}};
  std::optional<std::string> maybe;
  std::optional<std::vector<std::string>> names;
  std::optional<Inner> extra;
  // A null element becomes an empty optional here, whereas in `numbers` it is an error.
  std::vector<std::optional<int>> holes;
  bool klass = false;  // key "class"
  int oddKey = 0;      // key "odd-key"
  bool operator==(const Sample&) const = default;
};
// The base record's fields come before these. A pair in parentheses gives a field and its key,
// needed where the key can't be a C++ name: "class" is a reserved word and "odd-key" has a hyphen.
BV_JSON_RECORD_DERIVED(Sample, Base, count, big, mask, ratio, precise, flag, text, kind, adConfig, numbers, inners,
                       counts, maybe, names, extra, holes, (klass, "class"), (oddKey, "odd-key"))

}  // namespace fixture

namespace {

using engine::json::Parse;
using engine::json::Read;
using engine::json::Write;
using fixture::Inner;
using fixture::Kind;
using fixture::Sample;
using nlohmann::json;

// Every field must differ from its default, or a round trip that loses the field would go
// unnoticed. A field added to Sample needs a value here too.
Sample Changed() {
  Sample s;
  s.label = "lab";
  s.count = -5;
  s.big = 9007199254740993LL;  // not representable as a double
  // Above 2147483647, so it would not survive a passage through a signed 32-bit integer.
  s.mask = 4000000000u;
  s.ratio = 0.01525f;
  s.precise = 0.1;
  s.flag = false;
  s.text = "\xe6\x9b\xb4\xe6\x96\xb0";  // UTF-8 text survives unchanged
  s.kind = Kind::Third;
  s.adConfig = {9, 1.25f, "ad"};
  s.numbers = {4, 5, 6};
  s.inners = {{1, 2.0f, "x"}, {3, 4.5f, "y"}};
  s.counts = {{"k", 2}, {"j", -1}};
  s.maybe = "set";
  s.names = std::vector<std::string>{"", "b"};
  s.extra = Inner{8, 0.25f, "e"};
  // The gap in the middle checks that an empty element keeps its place in the array.
  s.holes = {1, std::nullopt, 3};
  s.klass = true;
  s.oddKey = 42;
  return s;
}

TEST(JsonMap, EmptyObjectKeepsEveryDefault) {
  Sample s;
  ASSERT_TRUE(Read(json::object(), s));
  EXPECT_EQ(s, Sample{});
}

TEST(JsonMap, RoundTripRestoresEveryField) {
  const Sample original = Changed();
  Sample back;
  const auto result = Read(Write(original), back);
  ASSERT_TRUE(result) << result.error;
  EXPECT_EQ(back, original);
  // And through text, the way records travel.
  Sample fromText;
  ASSERT_TRUE(Parse(engine::json::WriteText(original), fromText));
  EXPECT_EQ(fromText, original);
}

TEST(JsonMap, WriteEmitsEveryFieldInDeclarationOrderBaseFirst) {
  const auto out = Write(Sample{});
  std::vector<std::string> keys;
  // Iteration follows the order of insertion; a document that sorts its keys would begin with
  // "adConfig" here.
  for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
  const std::vector<std::string> expected{"label",  "count",   "big",   "mask",   "ratio", "precise", "flag",
                                          "text",   "kind",    "adConfig", "numbers", "inners", "counts",
                                          "maybe",  "names",   "extra", "holes",  "class", "odd-key"};
  EXPECT_EQ(keys, expected);
  // Empty optionals are written as null and not left out, so the set of keys is the same for every
  // record.
  EXPECT_TRUE(out["maybe"].is_null());
  EXPECT_TRUE(out["extra"].is_null());
}

TEST(JsonMap, WriteTextIsCompactWithShortestFloats) {
  EXPECT_EQ(engine::json::WriteText(Inner{}), R"({"rewardTimes":2,"scale":0.5,"name":"in"})");
  // As a double, 0.8f is about 0.800000011920929; the text must be the shortest one that gives the
  // same float back.
  EXPECT_EQ(engine::json::WriteText(Inner{1, 0.8f, ""}), R"({"rewardTimes":1,"scale":0.8,"name":""})");
  EXPECT_EQ(engine::json::WriteText(Inner{1, 0.01525f, ""}), R"({"rewardTimes":1,"scale":0.01525,"name":""})");
}

TEST(JsonMap, UnknownAndWrongCaseKeysAreIgnored) {
  Sample s;
  // Keys are compared with case, and "klass" is unknown because that field has the key "class".
  ASSERT_TRUE(Read(json::parse(R"({"Count": 99, "COUNT": 98, "nothing": [1, 2], "klass": true})"), s));
  EXPECT_EQ(s, Sample{});
}

TEST(JsonMap, NullKeepsTheDefault) {
  Sample s;
  ASSERT_TRUE(Read(json::parse(R"({"count": null, "adConfig": null, "numbers": null, "maybe": null})"), s));
  EXPECT_EQ(s, Sample{});
  // An engaged optional keeps its value when the document says null.
  s.maybe = "kept";
  // Null means "no value given" and does not clear the field, so a document can't empty an
  // optional that is already set.
  ASSERT_TRUE(Read(json::parse(R"({"maybe": null})"), s));
  EXPECT_EQ(s.maybe, "kept");
}

TEST(JsonMap, NestedRecordsKeepTheirOwnDefaults) {
  Sample s;
  ASSERT_TRUE(Read(json::parse(R"({"adConfig": {"scale": 2}, "inners": [{"name": "only"}],
                                   "extra": {"rewardTimes": 5}})"),
                   s));
  // Only the scale was given; rewardTimes and name keep Inner's own defaults of 2 and "in".
  EXPECT_EQ(s.adConfig, (Inner{2, 2.0f, "in"}));
  ASSERT_EQ(s.inners.size(), 1u);
  EXPECT_EQ(s.inners[0], (Inner{2, 0.5f, "only"}));
  ASSERT_TRUE(s.extra.has_value());
  // `extra` was empty before, so the values come from a default Inner with rewardTimes put over
  // it.
  EXPECT_EQ(*s.extra, (Inner{5, 0.5f, "in"}));
}

TEST(JsonMap, ArraysAndMapsReplaceTheDefaultContents) {
  Sample s;
  ASSERT_TRUE(Read(json::parse(R"({"numbers": [9], "counts": {"z": 3}, "holes": [null, 2]})"), s));
  // The default {1, 2} is replaced, not extended, and the entry "a" in `counts` goes the same way.
  EXPECT_EQ(s.numbers, (std::vector<int>{9}));
  EXPECT_EQ(s.counts, (std::map<std::string, int>{{"z", 3}}));
  EXPECT_EQ(s.holes, (std::vector<std::optional<int>>{std::nullopt, 2}));
  // An empty array or object is a value, unlike null: it clears the container.
  ASSERT_TRUE(Read(json::parse(R"({"numbers": [], "counts": {}})"), s));
  EXPECT_TRUE(s.numbers.empty());
  EXPECT_TRUE(s.counts.empty());
}

TEST(JsonMap, ExplicitKeysMapOnlyThroughTheirKey) {
  Sample s;
  ASSERT_TRUE(Read(json::parse(R"({"class": true, "odd-key": 3, "oddKey": 4})"), s));
  EXPECT_TRUE(s.klass);
  // "oddKey" comes later in the document and still does not overwrite the 3.
  EXPECT_EQ(s.oddKey, 3);
}

// Each row holds the full numeric state expected after the read; a field that its document leaves
// out has Sample's default, such as 7 for `count`.
struct NumericCase {
  const char* doc;
  int count;
  float ratio;
  double precise;
  std::int64_t big;
  Kind kind;
};

TEST(JsonMap, NumericConversionsThatAreAccepted) {
  // An integer field takes a number written as a fraction or with an exponent if its value is
  // whole, like 3.0 or 1e15. The limits of both integer types are themselves accepted.
  const NumericCase cases[] = {
      {R"({"count": 3.0})", 3, 0.8f, 1.0, 1, Kind::Second},
      {R"({"count": -2147483648, "big": -9223372036854775808})", INT32_MIN, 0.8f, 1.0, INT64_MIN, Kind::Second},
      {R"({"count": 2147483647, "big": 9223372036854775807})", INT32_MAX, 0.8f, 1.0, INT64_MAX, Kind::Second},
      {R"({"ratio": 2, "precise": 3})", 7, 2.0f, 3.0, 1, Kind::Second},
      {R"({"ratio": -0.25, "precise": 1e300})", 7, -0.25f, 1e300, 1, Kind::Second},
      {R"({"big": 1e15, "kind": 0})", 7, 0.8f, 1.0, 1000000000000000LL, Kind::First},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    Sample s;
    const auto result = Read(json::parse(c.doc), s);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(s.count, c.count);
    EXPECT_EQ(s.ratio, c.ratio);
    EXPECT_EQ(s.precise, c.precise);
    EXPECT_EQ(s.big, c.big);
    EXPECT_EQ(s.kind, c.kind);
  }
}

// The whole message is compared. Its path joins keys with dots and puts array positions in
// brackets, as in inners[1].scale; an error at the top level has no path.
struct ErrorCase {
  const char* doc;
  const char* error;
};

TEST(JsonMap, WrongTypesNameTheKeyPathAndLeaveTheRecordUnchanged) {
  // Being whole is not enough for an integer: 1e10 is refused for its range, 2.5 for its type.
  // 1e300 fits a double but not a float, whose largest value is about 3.4e38. Numbers and booleans
  // are not turned into each other, nor are strings parsed as either.
  const ErrorCase cases[] = {
      {R"({"adConfig": {"rewardTimes": "3"}})", "adConfig.rewardTimes: expected integer, got string"},
      {R"({"count": 2.5})", "count: expected integer, got number 2.5"},
      {R"({"count": 2147483648})", "count: integer 2147483648 out of range (-2147483648..2147483647)"},
      {R"({"count": -2147483649})", "count: integer -2147483649 out of range (-2147483648..2147483647)"},
      {R"({"count": 1e10})", "count: integer 10000000000.0 out of range (-2147483648..2147483647)"},
      {R"({"mask": -1})", "mask: integer -1 out of range (0..4294967295)"},
      {R"({"big": 9223372036854775808})",
       "big: integer 9223372036854775808 out of range (-9223372036854775808..9223372036854775807)"},
      {R"({"ratio": 1e300})", "ratio: number 1e+300 out of range for a 32-bit float"},
      {R"({"ratio": "0.5"})", "ratio: expected number, got string"},
      {R"({"flag": 1})", "flag: expected boolean, got integer"},
      {R"({"flag": "true"})", "flag: expected boolean, got string"},
      {R"({"text": 5})", "text: expected string, got integer"},
      {R"({"label": false})", "label: expected string, got boolean"},
      {R"({"kind": "Second"})", "kind: expected integer, got string"},
      {R"({"adConfig": [1]})", "adConfig: expected object, got array"},
      {R"({"numbers": {"0": 1}})", "numbers: expected array, got object"},
      {R"({"numbers": [1, null]})", "numbers[1]: expected integer, got null"},
      {R"({"inners": [{}, {"scale": true}]})", "inners[1].scale: expected number, got boolean"},
      {R"({"counts": {"x": "1"}})", "counts.x: expected integer, got string"},
      {R"({"names": ["a", 2]})", "names[1]: expected string, got integer"},
      {R"({"extra": {"name": 1}})", "extra.name: expected string, got integer"},
      {R"({"holes": [1, "2"]})", "holes[1]: expected integer, got string"},
      {R"({"class": 1})", "class: expected boolean, got integer"},
      {R"([])", "expected object, got array"},
      {R"(null)", "expected object, got null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    Sample s = Changed();
    // Copied so that a valid "text" can be added; the array and null cases have no keys and stay
    // as they are.
    auto doc = json::parse(c.doc);
    // Keys read before the failing one must not leak into the record either.
    if (doc.is_object()) doc["text"] = doc.contains("text") ? doc["text"] : json("partial");
    const auto result = Read(doc, s);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, c.error);
    // Compared with a fresh record, so a change to any field counts, not just to the one named in
    // the error.
    EXPECT_EQ(s, Changed());
  }
}

TEST(JsonMap, ParseReportsLineAndColumnOfSyntaxErrors) {
  Sample s = Changed();
  auto result = Parse("{\"count\": 1,\n \"text\": x}", s);
  EXPECT_FALSE(result);
  // rfind with position 0 tests only the beginning; what follows the position is the JSON
  // library's wording.
  EXPECT_EQ(result.error.rfind("JSON parse error at line 2, column 10: ", 0), 0u) << result.error;
  EXPECT_EQ(s, Changed());

  // Reported where the reader gave up: the "a" that cannot continue "true".
  result = Parse("{\"count\": 1} trailing", s);
  EXPECT_FALSE(result);
  EXPECT_EQ(result.error.rfind("JSON parse error at line 1, column 16: ", 0), 0u) << result.error;

  result = Parse("", s);
  EXPECT_FALSE(result);
  EXPECT_EQ(result.error.rfind("JSON parse error at line 1, column 1: ", 0), 0u) << result.error;
  EXPECT_EQ(s, Changed());
}

// Text that the library would throw on (a number beyond a double, 1e400) or
// that would overflow the stack when read (nesting 100,000 deep) is refused
// like a syntax error, and the record keeps what it held.
TEST(JsonMap, ParseRefusesNumbersOutOfRangeAndDeepNesting) {
  // The brackets are balanced, so depth is the only reason to refuse this text.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {R"({"count": 1e400})", "JSON parse error: number overflow parsing '1e400'"},
      {R"({"ratio": -1e400})", "JSON parse error: number overflow parsing '-1e400'"},
      {"[1e999]", "JSON parse error: number overflow parsing '1e999'"},
      {deep, "JSON nested deeper than 256 levels"},
      {R"({"adConfig": {"name": )" + deep + "}}", "JSON nested deeper than 256 levels"},
  };
  for (const auto& c : cases) {
    Sample s = Changed();
    engine::json::Result result = Parse(c.text, s);
    // Shortened because some of these texts are over 200,000 characters long.
    EXPECT_FALSE(result) << c.text.substr(0, 40);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(s, Changed());
    std::string error;
    // The same refusals and messages must come when no record is involved.
    EXPECT_FALSE(engine::json::ParseDocument(c.text, error));
    EXPECT_EQ(error, c.error);
  }
  // The cap itself is accepted.
  std::string error;
  // 256 levels pass, so the limit is the deepest nesting allowed and not the first one refused.
  EXPECT_TRUE(engine::json::ParseDocument(std::string(256, '[') + std::string(256, ']'), error)) << error;
}

TEST(JsonMap, NestingDepthCountsBracketsOutsideStrings) {
  // An escaped quote does not end a string, so the brackets after it don't count; an escaped
  // backslash before a quote does let it end, which gives depth 3 for the sixth text. Closing
  // brackets with nothing open don't take the count below zero: "]]]][" still reaches 1.
  const struct {
    const char* text;
    int depth;
  } cases[] = {{"1", 0},           {"[]", 1},           {R"({"a": [{}]})", 3},     {R"(["[[[", "{"])", 1},
               {R"(["\"[[[["])", 1}, {R"(["\\", [[]]])", 3}, {"]]]][", 1}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(engine::JsonNestingDepth(c.text), c.depth) << c.text;
  // With a limit of 10 the count ends at 11, enough to know that the text is too deep without
  // reading all 1000 brackets.
  EXPECT_EQ(engine::JsonNestingDepth(std::string(1000, '['), 10), 11);  // stops once past the limit
}

TEST(JsonMap, ParseAppliesTheReadRules) {
  Sample s;
  auto result = Parse(R"({"count": 12, "adConfig": {"name": "n"}})", s);
  ASSERT_TRUE(result) << result.error;
  EXPECT_EQ(s.count, 12);
  EXPECT_EQ(s.adConfig.name, "n");
  // Reads into the record filled above: the refused string leaves the 12 from the first document,
  // not the default 7.
  result = Parse(R"({"count": "12"})", s);
  EXPECT_EQ(result.error, "count: expected integer, got string");
  EXPECT_EQ(s.count, 12);
}

TEST(JsonMap, ReadsPlainValuesAndOrderedDocuments) {
  std::vector<int> list{1};
  ASSERT_TRUE(Read(json::parse("[3, 4]"), list));
  EXPECT_EQ(list, (std::vector<int>{3, 4}));
  // A list read on its own has no key, so the path is just the position. The 3 and the bad element
  // leave the list as it was.
  EXPECT_EQ(Read(json::parse("[3, true]"), list).error, "[1]: expected integer, got boolean");
  EXPECT_EQ(list, (std::vector<int>{3, 4}));

  Inner inner;
  // Read takes the library's ordered documents as well as the plain ones used above.
  ASSERT_TRUE(Read(nlohmann::ordered_json::parse(R"({"name": "o"})"), inner));
  EXPECT_EQ(inner.name, "o");
}

TEST(JsonMap, DumpReplacesInvalidUtf8InsteadOfThrowing) {
  Inner inner;
  // The literal is split because a hex escape takes every hex digit that follows, and "b" is one.
  inner.name = std::string("a\xff" "b");
  std::string text;
  ASSERT_NO_THROW(text = engine::json::WriteText(inner));
  // The stray byte is written as U+FFFD, which is ef bf bd in UTF-8, and the text around it stays.
  // By default the library's dump throws on such a byte.
  EXPECT_EQ(text, "{\"rewardTimes\":2,\"scale\":0.5,\"name\":\"a\xef\xbf\xbd" "b\"}");
}

}  // namespace
