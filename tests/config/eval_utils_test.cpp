/*
 * Checks the two evaluators of EvalUtils: one runs the text as Lua, the other reads table-style
 * operators such as And, <> and a single =. Both take an expression with named values and answer a
 * bool, and a failure answers false. The Lua tests also collect what reaches the tracking sender,
 * while the second group reads the captured log.
 */
#include "config/eval_utils.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/config/config_test_support.h"

namespace {

class EvalUtilsTest : public bvtest::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    // The lambda captures this, so it must not outlive the fixture; the base TearDown replaces it
    // with an empty sender. The base SetUp clears the sender too, so it has to run first.
    EvalUtils::SetTrackingSender([this](const std::string& name, const std::map<std::string, std::string>& params) {
      sent.emplace_back(name, params);
    });
  }
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> sent;
};

TEST_F(EvalUtilsTest, EvaluatesWithTheGivenVariables) {
  struct Case {
    const char* expression;
    double ecpm;
    int64_t hour;
    bool expected;
  };
  // The text lands directly behind the word return, so each entry starts with a space or a
  // parenthesis. An unknown name reads as nil, which gives false without counting as a failure.
  const Case cases[] = {
      {" ecpm > 10 and hour < 20", 12.5, 3, true},
      {" ecpm > 10 and hour < 20", 12.5, 21, false},
      {" ecpm > 10", 5.0, 3, false},
      {"(ecpm >= 5) or hour == 3", 1.0, 3, true},
      {" nil", 1.0, 1, false},
      {" 0", 1.0, 1, true},  // Lua: only nil and false are false
      {" unknownVariable", 1.0, 1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EvalUtils::EvalExpression2(c.expression, {{"ecpm", c.ecpm}, {"hour", c.hour}}), c.expected)
        << c.expression;
  EXPECT_TRUE(sent.empty());
}

TEST_F(EvalUtilsTest, FailuresAnswerFalseAndSendTheErrorEvent) {
  const char* broken[] = {
      "ecpm > 10",        // fuses with "return" into one word
      " ecpm >",          // syntax error
      " ecpm > {}",       // run-time error: number compared with table
      " string.rep('x', 100000000)",  // stopped by the memory cap
  };
  for (const char* expression : broken) {
    sent.clear();
    log.Clear();
    EXPECT_FALSE(EvalUtils::EvalExpression2(expression, {{"ecpm", 50.0}, {"hour", int64_t{3}}})) << expression;
    // Stops the test when no event came, because the next lines index sent[0].
    ASSERT_EQ(sent.size(), 1u) << expression;
    EXPECT_EQ(sent[0].first, "EvalExpression2Error");
    ASSERT_EQ(sent[0].second.count("error"), 1u);
    EXPECT_FALSE(sent[0].second.at("error").empty());
    EXPECT_TRUE(log.Contains("EvalExpression2Error==" + sent[0].second.at("error"))) << expression;
  }
}

TEST_F(EvalUtilsTest, WithoutASenderTheErrorIsStillLogged) {
  EvalUtils::SetTrackingSender({});
  EXPECT_FALSE(EvalUtils::EvalExpression2("ecpm", {}));
  EXPECT_TRUE(log.ContainsSubstring("EvalExpression2Error=="));
}

}  // namespace

namespace {

class EvalExpressionTest : public bvtest::ConfigFixture {};

TEST_F(EvalExpressionTest, TableExpressionCases) {
  struct Case {
    const char* expression;
    bool expected;
  };
  const EvalUtils::Values values = {{"ecpm", 12.5}, {"hour", int64_t{3}}, {"vip", true}, {"name", std::string("Max")}};
  // With ecpm 12.5, ecpm * 2 - 5 gives 20, and hour 3 % 2 gives 1. A bare 0 is false here, unlike
  // in the Lua evaluator.
  const Case cases[] = {
      {"ecpm > 10 And hour < 20", true},
      {"ecpm > 10 && hour > 20", false},
      {"hour > 20 || vip", true},
      {"!vip", false},
      {"not (hour = 3)", false},
      {"hour <> 4 and hour >= 3 and hour <= 3", true},
      {"ecpm * 2 - 5 = 20", true},
      {"hour % 2 = 1", true},
      {"-hour < 0", true},
      {"name = 'max'", true},  // strings compare ignoring case
      {"[name] + 'x' = 'MAXX'", true},
      {"'it''s' = 'IT''S'", true},
      {"RAND >= 0 AND RAND < 100", true},
      {"true", true},
      {"1", true},
      {"0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(EvalUtils::EvalExpression(c.expression, values), c.expected) << c.expression;
  EXPECT_TRUE(log.Contains("key=ecpm, value=12.5"));
  EXPECT_TRUE(log.Contains("key=vip, value=True"));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(EvalExpressionTest, ErrorsAnswerFalseWithALogLine) {
  // These cover a missing operand, unclosed parentheses and quotes, an unknown name, the
  // unsupported !=, a plain string as result, division by zero and trailing text.
  const char* broken[] = {"hour >", "(hour = 3", "missing = 1", "hour != 3", "name", "hour / 0 = 1",
                          "'open", "hour = 3 extra"};
  for (const char* expression : broken) {
    log.Clear();
    EXPECT_FALSE(EvalUtils::EvalExpression(expression, {{"hour", int64_t{3}}, {"name", std::string("x")}}))
        << expression;
    EXPECT_EQ(Errors().size(), 1u) << expression;
  }
  // Deep nesting from a hostile document is refused, not a stack overflow.
  EXPECT_FALSE(EvalUtils::EvalExpression(std::string(100000, '('), {}));
  // An even number of negations would leave true, so false shows that the text was refused.
  EXPECT_FALSE(EvalUtils::EvalExpression(std::string(100000, '!') + "true", {}));
  EXPECT_TRUE(log.ContainsSubstring("expression nested too deeply"));
}

}  // namespace
