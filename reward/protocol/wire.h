// JSON member access shared by the reward requests and replies. Both sides
// visit the same member list, so the order written on the wire and the order
// read back can never drift apart.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/charconv.h"

namespace wire {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Raised for a member of the wrong type or out of range. Callers turn it
// into a 400 (server) or a caught dispatch failure (client).
class MemberError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A float written through double would show its binary expansion
// (0.3f -> 0.30000001192092896); the shortest decimal form of the float is
// what the sender meant, so that is what goes on the wire.
inline double FloatToWire(float value) {
  if (!std::isfinite(value)) return 0.0;
  char buf[32];
  auto res = engine::ToChars(buf, buf + sizeof buf, value);
  if (res.ec != std::errc()) return static_cast<double>(value);
  return std::strtod(std::string(buf, res.ptr).c_str(), nullptr);
}

class MemberVisitor {
 public:
  virtual ~MemberVisitor() = default;
  virtual void Member(const char* name, std::int32_t& value) = 0;
  virtual void Member(const char* name, std::int64_t& value) = 0;
  virtual void Member(const char* name, float& value) = 0;
  virtual void Member(const char* name, double& value) = 0;
  virtual void Member(const char* name, bool& value) = 0;
  virtual void Member(const char* name, std::string& value) = 0;
  virtual void Member(const char* name, std::vector<std::int32_t>& value) = 0;
};

// Appends members in visiting order.
class Writer final : public MemberVisitor {
 public:
  explicit Writer(OrderedJson& out) : out_(out) {}
  void Member(const char* n, std::int32_t& v) override { out_[n] = v; }
  void Member(const char* n, std::int64_t& v) override { out_[n] = v; }
  void Member(const char* n, float& v) override { out_[n] = FloatToWire(v); }
  void Member(const char* n, double& v) override { out_[n] = std::isfinite(v) ? v : 0.0; }
  void Member(const char* n, bool& v) override { out_[n] = v; }
  void Member(const char* n, std::string& v) override { out_[n] = v; }
  void Member(const char* n, std::vector<std::int32_t>& v) override { out_[n] = v; }

 private:
  OrderedJson& out_;
};

// Reads members by name. Absent members keep their value; unknown members
// are ignored. A present member of the wrong type (null included) or out of
// range raises MemberError in the strict form (request bodies on the
// server); the lenient form (replies on the game's side) reads it as absent
// and notes why, so one odd member does not lose the whole reply.
class Reader final : public MemberVisitor {
 public:
  explicit Reader(const Json& in) : Reader(in, nullptr) {}
  // Lenient: each member read as absent adds a note to `notes`.
  Reader(const Json& in, std::vector<std::string>* notes) : in_(in), notes_(notes) {
    if (!in_.is_object()) throw MemberError("body is not a JSON object");
  }
  void Member(const char* n, std::int32_t& v) override {
    Guard(n, [&](const Json& m) { v = static_cast<std::int32_t>(Integer(m, n, INT32_MIN, INT32_MAX)); });
  }
  void Member(const char* n, std::int64_t& v) override {
    Guard(n, [&](const Json& m) { v = Integer(m, n, INT64_MIN, INT64_MAX); });
  }
  void Member(const char* n, float& v) override {
    Guard(n, [&](const Json& m) {
      double d = Number(m, n);
      if (std::fabs(d) > std::numeric_limits<float>::max()) throw MemberError(std::string(n) + " out of range");
      v = static_cast<float>(d);
    });
  }
  void Member(const char* n, double& v) override {
    Guard(n, [&](const Json& m) { v = Number(m, n); });
  }
  void Member(const char* n, bool& v) override {
    Guard(n, [&](const Json& m) {
      if (!m.is_boolean()) throw MemberError(std::string(n) + " must be a boolean");
      v = m.get<bool>();
    });
  }
  void Member(const char* n, std::string& v) override {
    Guard(n, [&](const Json& m) {
      if (!m.is_string()) throw MemberError(std::string(n) + " must be a string");
      v = m.get<std::string>();
    });
  }
  void Member(const char* n, std::vector<std::int32_t>& v) override {
    Guard(n, [&](const Json& m) {
      if (!m.is_array()) throw MemberError(std::string(n) + " must be an array");
      std::vector<std::int32_t> out;
      out.reserve(m.size());
      for (const Json& e : m) out.push_back(static_cast<std::int32_t>(Integer(e, n, INT32_MIN, INT32_MAX)));
      v = std::move(out);
    });
  }

 private:
  const Json* Find(const char* n) const {
    auto it = in_.find(n);
    return it == in_.end() ? nullptr : &*it;
  }
  // Reads a present member; in the lenient form a refusal leaves the value
  // untouched (read values are only assigned once whole) and is noted.
  template <class Read>
  void Guard(const char* n, Read&& read) {
    const Json* m = Find(n);
    if (!m) return;
    if (!notes_) return read(*m);
    if (m->is_null()) {
      notes_->push_back(std::string(n) + " is null; read as absent");
      return;
    }
    try {
      read(*m);
    } catch (const MemberError& e) {
      notes_->push_back(std::string(e.what()) + "; read as absent");
    }
  }
  static double Number(const Json& m, const char* n) {
    if (!m.is_number()) throw MemberError(std::string(n) + " must be a number");
    return m.get<double>();
  }
  // Integers may arrive as 5 or 5.0; a fraction or an out-of-range value is
  // refused rather than silently truncated.
  static std::int64_t Integer(const Json& m, const char* n, std::int64_t lo, std::int64_t hi) {
    if (m.is_number_unsigned()) {
      std::uint64_t u = m.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(hi)) throw MemberError(std::string(n) + " out of range");
      return static_cast<std::int64_t>(u);
    }
    if (m.is_number_integer()) {
      std::int64_t i = m.get<std::int64_t>();
      if (i < lo || i > hi) throw MemberError(std::string(n) + " out of range");
      return i;
    }
    if (m.is_number_float()) {
      double d = m.get<double>();
      if (!std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(lo) ||
          d >= static_cast<double>(hi) + 1.0)
        throw MemberError(std::string(n) + " must be an integer");
      return static_cast<std::int64_t>(d);
    }
    throw MemberError(std::string(n) + " must be an integer");
  }

  const Json& in_;
  std::vector<std::string>* notes_ = nullptr;
};

}  // namespace wire
