// The server writes reply bodies itself; the game reads them with the JSON
// library. Every reply type, with every member set from a table of values
// (edge numbers, escapes, UTF-8), must come out byte for byte as the
// library's own writing of the same message.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "server/reply_text.h"

namespace {

struct Values {
  const char* label;
  std::int64_t integer;
  double number;
  bool flag;
  std::string text;
  std::vector<std::int32_t> list;
};

// Sets every member of a message from one row of the table.
class Filler final : public wire::MemberVisitor {
 public:
  explicit Filler(const Values& v) : v_(v) {}
  void Member(const char*, std::int32_t& m) override {
    m = static_cast<std::int32_t>(std::clamp<std::int64_t>(v_.integer, INT32_MIN, INT32_MAX));
  }
  void Member(const char*, std::int64_t& m) override { m = v_.integer; }
  void Member(const char*, float& m) override { m = static_cast<float>(v_.number); }
  void Member(const char*, double& m) override { m = v_.number; }
  void Member(const char*, bool& m) override { m = v_.flag; }
  void Member(const char*, std::string& m) override { m = v_.text; }
  void Member(const char*, std::vector<std::int32_t>& m) override { m = v_.list; }

 private:
  const Values& v_;
};

template <class Message>
void ExpectSameText(const Values& v) {
  server::Written<Message> m;
  Filler fill(v);
  m.Visit(fill);
  SCOPED_TRACE(std::string(m.ClassName()) + " with " + v.label);
  std::string expected;
  try {
    expected = m.ToText();
  } catch (const std::exception&) {
    // What the library refuses to write (invalid UTF-8) is refused here too.
    EXPECT_ANY_THROW(m.Text());
    return;
  }
  EXPECT_EQ(m.Text(), expected);
}

TEST(ReplyText, EveryReplyTypeWritesWhatTheJsonLibraryWrites) {
  const double inf = std::numeric_limits<double>::infinity();
  const Values table[] = {
      {"defaults", 0, 0.0, false, "", {}},
      {"plain values", 42, 24.44, true, "7d0e3c1a-uuid", {30, 20, 50}},
      {"money with a binary tail", 1, 0.3, true, "[30,20,50]", {0}},
      {"negative", -17, -0.01, false, "No spins left today.", {-5, 0, 5}},
      {"int32 edges", INT32_MIN, 2147483647.0, true, "x", {INT32_MIN, INT32_MAX}},
      {"int64 edges", std::numeric_limits<std::int64_t>::max(), 1e-7, false, "x", {}},
      {"large and small floats", std::numeric_limits<std::int64_t>::min(), 3.4028234e38, true, "x", {}},
      {"tiny", 1, 1.4e-45, true, "x", {}},
      {"integral float", 100, 100.0, true, "x", {}},
      {"exponent form", 100, 1.5e21, true, "x", {}},
      {"negative zero", 0, -0.0, false, "x", {}},
      {"not a number", 0, std::nan(""), false, "x", {}},
      {"infinite", 0, -inf, false, "x", {}},
      {"quote and backslash", 0, 0, false, "say \"hi\" \\ there/", {}},
      {"control characters", 0, 0, false, std::string("a\nb\tc\rd\be\ff\x01g\x1f", 14) + std::string(1, '\0'), {}},
      {"delete and UTF-8", 0, 0, false, "\x7f Zurück 红包 \xF0\x9F\x92\xB0", {}},
      {"invalid UTF-8", 0, 0, false, "bad \xC3\x28 byte", {}},
  };
  for (const Values& v : table) {
    ExpectSameText<GCLogin>(v);
    ExpectSameText<GCLookAd>(v);
    ExpectSameText<GCCash>(v);
    ExpectSameText<GCCashTrigger>(v);
    ExpectSameText<GCCashRecord>(v);
    ExpectSameText<GCGoldList>(v);
    ExpectSameText<GCGoldCash>(v);
    ExpectSameText<GCBubble>(v);
    ExpectSameText<GCTurnTableTrigger>(v);
  }
}

}  // namespace
