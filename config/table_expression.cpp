// EvalUtils::EvalExpression: the table-expression form of a condition. The
// expression language is that of computed table columns: Or, And, Not
// (case-insensitive words), = <> < > <= >=, + - * / %, unary minus,
// parentheses, numbers, 'quoted strings' ('' for a quote), true and false,
// and column names, bare or in [brackets]. String comparison ignores case.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "config/eval_utils.h"
#include "platform/log.h"
#include "platform/random.h"

namespace {

struct Value {
  std::variant<bool, double, std::string> v;
};

class ExpressionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Describe(const engine::LuaValue& value) {
  if (const bool* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
  if (const int64_t* i = std::get_if<int64_t>(&value)) return std::to_string(*i);
  if (const double* d = std::get_if<double>(&value)) {
    // to_string prints six decimals, so 2.5 becomes "2.500000" and is cut to "2.5"; 100 becomes
    // "100.000000", where the point stops the cut at "100." and is then removed.
    std::string s = std::to_string(*d);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  return std::get<std::string>(value);
}

// Parses and evaluates in a single pass, building no tree. Each method handles one precedence
// level and calls the next tighter one for its operands: Or, And, Not, Compare, Sum, Product,
// Unary, Primary. A parenthesis in Primary starts again at Or. Methods leave pos_ just past what
// they consumed, and bad input leaves as an ExpressionError.
class Parser {
 public:
  Parser(const std::string& text, const std::map<std::string, Value>& columns) : s_(text), columns_(columns) {}

  Value Parse() {
    Value v = Or();
    Skip();
    // Leftover text is an error: "1 < 2 < 3" fails here, since Compare takes one operator and
    // leaves "< 3".
    if (pos_ != s_.size()) throw ExpressionError("unexpected '" + s_.substr(pos_) + "'");
    return v;
  }

 private:
  void Skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  // Matches a keyword as a whole word, ignoring case.
  bool Word(const char* word) {
    Skip();
    const std::string w = word;
    if (Lower(s_.substr(pos_, w.size())) != Lower(w)) return false;
    const size_t end = pos_ + w.size();
    // A longer word that merely begins with the keyword is refused and not consumed, so "order" is
    // not read as Or and "nothing" can be a column.
    if (end < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[end])) || s_[end] == '_')) return false;
    pos_ = end;
    return true;
  }
  bool Symbol(const char* sym) {
    Skip();
    const std::string w = sym;
    if (s_.compare(pos_, w.size(), w) != 0) return false;
    pos_ += w.size();
    return true;
  }

  static bool Truth(const Value& v) {
    if (const bool* b = std::get_if<bool>(&v.v)) return *b;
    if (const double* d = std::get_if<double>(&v.v)) return *d != 0;
    const std::string s = Lower(std::get<std::string>(v.v));
    if (s == "true") return true;
    if (s == "false") return false;
    throw ExpressionError("cannot convert '" + std::get<std::string>(v.v) + "' to a boolean");
  }
  static double Number(const Value& v) {
    if (const double* d = std::get_if<double>(&v.v)) return *d;
    if (const bool* b = std::get_if<bool>(&v.v)) return *b ? 1 : 0;
    const std::string& s = std::get<std::string>(v.v);
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // strtod stops at the first character it cannot use, so its end has to match the string's:
    // '12' gives 12, while '12a' throws. The empty string needs its own test, because there both
    // ends coincide.
    if (s.empty() || end != s.c_str() + s.size()) throw ExpressionError("cannot convert '" + s + "' to a number");
    return d;
  }

  // Nesting is bounded: the text comes from a downloaded document.
  struct Depth {
    // Counts the recursion in Or, Not and Unary, the levels nested input re-enters, and takes it
    // back when the scope ends. One pair of parentheses adds three: 65 nested pairs around a
    // number reach 198, and a 66th pair would pass 200 and throw.
    explicit Depth(int& d) : d_(d) {
      if (++d_ > kMaxDepth) throw ExpressionError("expression nested too deeply");
    }
    ~Depth() { --d_; }
    int& d_;
  };
  static constexpr int kMaxDepth = 200;

  Value Or() {
    Depth depth(depth_);
    Value left = And();
    while (Word("Or")) {
      // The right side is parsed even when the left already decides, since pos_ has to move past
      // it. An unknown column there still fails the whole expression.
      Value right = And();
      left = Value{Truth(left) || Truth(right)};
    }
    return left;
  }
  Value And() {
    Value left = Not();
    while (Word("And")) {
      Value right = Not();
      left = Value{Truth(left) && Truth(right)};
    }
    return left;
  }
  Value Not() {
    Depth depth(depth_);
    // Applies to the whole comparison that follows: "Not a = 1" negates "a = 1".
    if (Word("Not")) return Value{!Truth(Not())};
    return Compare();
  }
  Value Compare() {
    Value left = Sum();
    // Two-character operators come first; otherwise "<=" would match as "<" and leave "=" for Sum
    // to reject.
    static const char* ops[] = {"<=", ">=", "<>", "<", ">", "="};
    for (const char* op : ops) {
      if (!Symbol(op)) continue;
      const Value right = Sum();
      const int c = Order(left, right);
      const std::string o = op;
      const bool r = o == "=" ? c == 0 : o == "<>" ? c != 0 : o == "<" ? c < 0 : o == ">" ? c > 0 : o == "<=" ? c <= 0 : c >= 0;
      return Value{r};
    }
    return left;
  }
  static int Order(const Value& a, const Value& b) {
    const auto* sa = std::get_if<std::string>(&a.v);
    const auto* sb = std::get_if<std::string>(&b.v);
    // Two strings compare as text and two booleans as 0 and 1; a mix goes through Number. So '10'
    // is greater than 9, while '10' sorts before '9'.
    if (sa && sb) {
      const std::string la = Lower(*sa), lb = Lower(*sb);
      return la < lb ? -1 : la > lb ? 1 : 0;
    }
    if (std::holds_alternative<bool>(a.v) && std::holds_alternative<bool>(b.v))
      return static_cast<int>(std::get<bool>(a.v)) - static_cast<int>(std::get<bool>(b.v));
    const double x = Number(a), y = Number(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  Value Sum() {
    Value left = Product();
    while (true) {
      if (Symbol("+")) {
        Value right = Product();
        // Only two strings are joined: '1' + '2' gives "12", while '1' + 2 gives 3. The loop works
        // left to right, so 10 - 4 - 3 is 3.
        if (std::holds_alternative<std::string>(left.v) && std::holds_alternative<std::string>(right.v))
          left = Value{std::get<std::string>(left.v) + std::get<std::string>(right.v)};
        else
          left = Value{Number(left) + Number(right)};
      } else if (Symbol("-")) {
        left = Value{Number(left) - Number(Product())};
      } else {
        return left;
      }
    }
  }
  Value Product() {
    Value left = Unary();
    while (true) {
      if (Symbol("*")) {
        left = Value{Number(left) * Number(Unary())};
      } else if (Symbol("/")) {
        const double d = Number(Unary());
        if (d == 0) throw ExpressionError("division by zero");
        left = Value{Number(left) / d};
      } else if (Symbol("%")) {
        const double d = Number(Unary());
        // Checked here because fmod by zero gives NaN instead of an error. The remainder takes the
        // left operand's sign, so -7 % 3 is -1.
        if (d == 0) throw ExpressionError("division by zero");
        left = Value{std::fmod(Number(left), d)};
      } else {
        return left;
      }
    }
  }
  Value Unary() {
    Depth depth(depth_);
    if (Symbol("-")) return Value{-Number(Unary())};
    if (Symbol("+")) return Value{Number(Unary())};
    return Primary();
  }
  Value Primary() {
    Skip();
    if (pos_ >= s_.size()) throw ExpressionError("expression ends early");
    const char c = s_[pos_];
    if (c == '(') {
      ++pos_;
      Value v = Or();
      if (!Symbol(")")) throw ExpressionError("missing ')'");
      return v;
    }
    if (c == '\'') return Quoted();
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      char* end = nullptr;
      const double d = std::strtod(s_.c_str() + pos_, &end);
      if (end == s_.c_str() + pos_) throw ExpressionError("bad number");
      pos_ = static_cast<size_t>(end - s_.c_str());
      return Value{d};
    }
    if (c == '[') {
      const size_t close = s_.find(']', pos_);
      if (close == std::string::npos) throw ExpressionError("missing ']'");
      std::string name = s_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      return Column(name);
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const size_t start = pos_;
      while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) ++pos_;
      const std::string name = s_.substr(start, pos_ - start);
      // Only the bare words are literals; [true] in brackets goes to Column instead.
      if (Lower(name) == "true") return Value{true};
      if (Lower(name) == "false") return Value{false};
      return Column(name);
    }
    throw ExpressionError(std::string("unexpected '") + c + "'");
  }
  Value Quoted() {
    std::string out;
    ++pos_;
    while (pos_ < s_.size()) {
      if (s_[pos_] == '\'') {
        // A doubled quote adds one quote and reading goes on, so 'it''s' yields it's.
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
          out += '\'';
          pos_ += 2;
          continue;
        }
        ++pos_;
        return Value{out};
      }
      out += s_[pos_++];
    }
    throw ExpressionError("unterminated string");
  }
  // Scans in map order, so of two names that differ only in case the one sorting first wins,
  // "Gold" before "gold".
  Value Column(const std::string& name) {
    // Column names ignore case, as the table's do.
    for (const auto& [key, value] : columns_)
      if (Lower(key) == Lower(name)) return value;
    throw ExpressionError("cannot find column [" + name + "]");
  }

  const std::string& s_;
  const std::map<std::string, Value>& columns_;
  size_t pos_ = 0;
  int depth_ = 0;
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = 0;
  // The text searched for must not be empty, or find would match at every step and the loop would
  // not end. The search resumes past the inserted text, so a replacement is not itself replaced.
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

}  // namespace

// Evaluates the condition against the given values. Malformed text, unknown columns and strings
// that do not spell a boolean are logged and give false, so a caller cannot tell such an error
// from a condition that does not hold.
bool EvalUtils::EvalExpression(const std::string& expression, const Values& values) {
  std::string rewritten = Replace(Replace(Replace(expression, "&&", "And"), "||", "Or"), "!", "Not ");
  std::map<std::string, Value> columns;
  for (const auto& [name, value] : values) {
    engine::Log::Info("key=" + name + ", value=" + Describe(value));
    if (const bool* b = std::get_if<bool>(&value))
      columns[name] = Value{*b};
    else if (const int64_t* i = std::get_if<int64_t>(&value))
      columns[name] = Value{static_cast<double>(*i)};
    else if (const double* d = std::get_if<double>(&value))
      columns[name] = Value{*d};
    else
      columns[name] = Value{std::get<std::string>(value)};
  }
  // Drawn once per call and set last, so it replaces a value named RAND, and each mention sees the
  // same number: "RAND >= 20 And RAND < 50" tests one draw.
  columns["RAND"] = Value{static_cast<double>(engine::Random::Range(0, 100))};
  try {
    const Value result = Parser(rewritten, columns).Parse();
    if (const bool* b = std::get_if<bool>(&result.v)) return *b;
    if (const double* d = std::get_if<double>(&result.v)) return *d != 0;
    const std::string s = Lower(std::get<std::string>(result.v));
    if (s == "true" || s == "false") return s == "true";
    throw ExpressionError("result is not a boolean");
  } catch (const ExpressionError& e) {
    engine::Log::Error("EvalExpression error: " + std::string(e.what()) + " in \"" + rewritten + "\"");
    return false;
  }
}
