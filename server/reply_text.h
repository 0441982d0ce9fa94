// Reply bodies written straight as text: byte for byte what GCBase::ToText
// gives (the message visits its own member list, in its own order), without
// first building a JSON tree of it, which cost more than the database read
// behind a repeated login.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reward/protocol/gc_messages.h"
#include "reward/protocol/wire.h"

namespace server {

// Appends one JSON object, a member per visit, in the form of
// wire::OrderedJson::dump(): no spaces, numbers and escapes as it writes
// them (what could differ is handed to it).
class JsonTextWriter final : public wire::MemberVisitor {
 public:
  JsonTextWriter() { out_.reserve(256); }
  void Member(const char* n, std::int32_t& v) override { Integer(n, v); }
  void Member(const char* n, std::int64_t& v) override { Integer(n, v); }
  void Member(const char* n, float& v) override { Number(n, wire::FloatToWire(v)); }
  void Member(const char* n, double& v) override { Number(n, std::isfinite(v) ? v : 0.0); }
  void Member(const char* n, bool& v) override {
    Name(n);
    out_ += v ? "true" : "false";
  }
  void Member(const char* n, std::string& v) override {
    Name(n);
    String(v);
  }
  void Member(const char* n, std::vector<std::int32_t>& v) override {
    Name(n);
    out_ += '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out_ += ',';
      Digits(v[i]);
    }
    out_ += ']';
  }
  // The finished object.
  std::string Take() {
    out_ += out_.empty() ? "{}" : "}";
    return std::move(out_);
  }

 private:
  void Name(const char* n) {
    out_ += out_.empty() ? '{' : ',';
    String(n);
    out_ += ':';
  }
  void String(std::string_view s) {
    // Printable ASCII without quote or backslash goes out as it is; anything
    // else (escapes, UTF-8, invalid bytes, which throw) as the library writes it.
    for (unsigned char c : s) {
      if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
        out_ += wire::OrderedJson(std::string(s)).dump();
        return;
      }
    }
    out_ += '"';
    out_ += s;
    out_ += '"';
  }
  template <class Int>
  void Integer(const char* n, Int v) {
    Name(n);
    Digits(v);
  }
  template <class Int>
  void Digits(Int v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, res.ptr);
  }
  // The shortest form that reads back, with the library's own rules for
  // exponents and for ".0".
  void Number(const char* n, double v) {
    Name(n);
    out_ += wire::OrderedJson(v).dump();
  }

  std::string out_;
};

// A reply message that writes its own text; `Visit` lets a caller walk its
// members (tests fill every member this way).
template <class Message>
class Written final : public Message {
 public:
  std::string Text() {
    JsonTextWriter w;
    this->VisitMembers(w);
    return w.Take();
  }
  void Visit(wire::MemberVisitor& v) { this->VisitMembers(v); }
};

}  // namespace server
