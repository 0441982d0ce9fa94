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
