#pragma once
// JSON reader and writer that maps record fields by exact name.
//
// A record declares its fields once, next to the type, in the type's own
// namespace (the list is found by argument-dependent lookup):
//
//   struct Item { int count = 3; std::string name = "x"; bool klass = false; };
//   BV_JSON_RECORD(Item, count, name, (klass, "class"))
//
// A bare name maps the field to the key of the same spelling; a pair
// (member, "key") gives an explicit key, for keys that are C++ keywords or
// are not identifiers. BV_JSON_RECORD_DERIVED(Type, Base, ...) lists Base's
// fields first and then Type's own, all on one flat object. Templates and
// other special cases can write the list by hand:
//
//   template <class T>
//   auto BvJsonFields(const Group<T>*) {
//     return engine::json::Fields(engine::json::Field("configs", &Group<T>::configs));
//   }
//
// Reading rules:
// - Keys match case-sensitively; unknown keys are ignored.
// - An absent key or a JSON null leaves the field at the record's default.
//   Null anywhere without a default (an array element, a map value, a whole
//   document) is an error, except where the target is a std::optional.
// - bool takes only true/false; std::string only strings.
// - Integer fields take JSON integers in the field type's range. A JSON
//   number with a fraction part is an error; one that is integral (3.0) is
//   accepted, as some writers emit every number that way.
// - float and double take any JSON number; a value beyond float's range is an
//   error rather than a silent infinity.
// - Enums read and write as their underlying integer.
// - Nested records keep their own defaults for absent keys. Arrays and maps
//   replace the default contents wholesale; their elements start from the
//   element type's defaults.
// - A record may refuse values its field types allow. It declares, next to
//   its field list,
//     std::optional<engine::json::Refusal> BvJsonCheck(const Type&);
//   which the reader calls once the record's fields are read; a refusal
//   fails the read at that field ("configs[0].blockLifeRecent: ...").
// - A failed read names the key path ("adConfigs[1].loadTimeout: expected
//   integer, got string") and leaves the destination exactly as it was: the
//   read goes into a copy that is committed only on success.
//
// Writing emits every field in declaration order (ordered_json); an empty
// optional is written as null. Floats are written in their shortest decimal
// form, so 0.8f appears as 0.8 and reads back to the same float.
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/json_depth.h"

namespace engine::json {

// Outcome of a read or parse: ok, or the reason it failed.
struct Result {
  bool ok = true;
  std::string error;

  explicit operator bool() const { return ok; }
  static Result Ok() { return {}; }
  static Result Fail(std::string text) { return {false, std::move(text)}; }
};

// Why a record refuses what was read: the field's key and the reason.
struct Refusal {
  const char* key;
  std::string reason;
};

// One mapped field: its JSON key and the member it maps to.
template <class C, class M>
struct FieldRef {
  const char* key;
  M C::*member;
};

template <class C, class M>
constexpr FieldRef<C, M> Field(const char* key, M C::*member) {
  return {key, member};
}

template <class... F>
constexpr auto Fields(F... fields) {
  return std::make_tuple(fields...);
}

namespace detail {

template <class>
inline constexpr bool kDependentFalse = false;

template <class T>
concept Record = requires { BvJsonFields(static_cast<const T*>(nullptr)); };

template <class T>
concept CheckedRecord = requires(const T& record) {
  { BvJsonCheck(record) } -> std::same_as<std::optional<Refusal>>;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
inline constexpr bool kIsCharacter =
    std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char> ||
    std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
    std::is_same_v<T, char32_t>;

template <class T>
inline constexpr bool kIsInteger = std::is_integral_v<T> && !std::is_same_v<T, bool> && !kIsCharacter<T>;

// Where a value sits in the document; rendered only when an error needs it.
struct Path {
  const Path* parent = nullptr;
  std::string_view key;        // field or map key, when not an index
  std::size_t index = 0;
  bool isIndex = false;
};

std::string RenderPath(const Path* path);
std::string TypeName(const nlohmann::json& value);
std::string TypeName(const nlohmann::ordered_json& value);
std::string NumberText(double value);
// Shortest decimal form of a float, as a double that prints the same way.
double ShortestDouble(float value);

bool Fail(const Path* path, const std::string& message, std::string& error);

template <class J>
bool Expected(const Path* path, const char* what, const J& value, std::string& error) {
  return Fail(path, std::string("expected ") + what + ", got " + TypeName(value), error);
}

template <class T>
bool InRange(long double value) {
  return value >= static_cast<long double>(std::numeric_limits<T>::min()) &&
         value <= static_cast<long double>(std::numeric_limits<T>::max());
}

template <class T, class J>
bool ReadInteger(const J& j, T& out, const Path* path, std::string& error) {
  auto outOfRange = [&](const std::string& text) {
    return Fail(path,
                "integer " + text + " out of range (" + std::to_string(std::numeric_limits<T>::min()) + ".." +
                    std::to_string(std::numeric_limits<T>::max()) + ")",
                error);
  };
  if (j.is_number_unsigned()) {
    const auto v = j.template get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return outOfRange(std::to_string(v));
    out = static_cast<T>(v);
    return true;
  }
  if (j.is_number_integer()) {
    const auto v = j.template get<std::int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      if (v < 0) return outOfRange(std::to_string(v));
      if (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return outOfRange(std::to_string(v));
    } else {
      if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        return outOfRange(std::to_string(v));
    }
    out = static_cast<T>(v);
    return true;
  }
  if (j.is_number_float()) {
    const double v = j.template get<double>();
    if (!std::isfinite(v) || std::trunc(v) != v)
      return Fail(path, "expected integer, got number " + NumberText(v), error);
    if (!InRange<T>(static_cast<long double>(v))) return outOfRange(NumberText(v));
    out = static_cast<T>(v);
    return true;
  }
  return Expected(path, "integer", j, error);
}

template <class J, class T>
bool ReadValue(const J& j, T& out, const Path* path, std::string& error);

template <class J, class T, class C, class M>
bool ReadField(const J& j, T& record, const FieldRef<C, M>& field, const Path* path, std::string& error) {
  const auto it = j.find(field.key);
  if (it == j.end() || it->is_null()) return true;
  const Path child{path, field.key, 0, false};
  return ReadValue(*it, record.*(field.member), &child, error);
}

template <class J, class T>
bool ReadValue(const J& j, T& out, const Path* path, std::string& error) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return Expected(path, "boolean", j, error);
    out = j.template get<bool>();
    return true;
  } else if constexpr (kIsInteger<T>) {
    return ReadInteger(j, out, path, error);
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw{};
    if (!ReadInteger(j, raw, path, error)) return false;
    out = static_cast<T>(raw);
    return true;
  } else if constexpr (std::is_same_v<T, float>) {
    if (!j.is_number()) return Expected(path, "number", j, error);
    const double v = j.template get<double>();
    if (std::isfinite(v) && std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
      return Fail(path, "number " + NumberText(v) + " out of range for a 32-bit float", error);
    out = static_cast<float>(v);
    return true;
  } else if constexpr (std::is_same_v<T, double>) {
    if (!j.is_number()) return Expected(path, "number", j, error);
    out = j.template get<double>();
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) return Expected(path, "string", j, error);
    out = j.template get_ref<const std::string&>();
    return true;
  } else if constexpr (IsOptional<T>::value) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    typename T::value_type value = out.has_value() ? *out : typename T::value_type{};
    if (!ReadValue(j, value, path, error)) return false;
    out = std::move(value);
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) return Expected(path, "array", j, error);
    T items;
    items.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      const Path child{path, {}, i, true};
      typename T::value_type item{};
      if (!ReadValue(j[i], item, &child, error)) return false;
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
  } else if constexpr (IsStringMap<T>::value) {
    if (!j.is_object()) return Expected(path, "object", j, error);
    T items;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const Path child{path, it.key(), 0, false};
      typename T::mapped_type item{};
      if (!ReadValue(it.value(), item, &child, error)) return false;
      items.emplace(it.key(), std::move(item));
    }
    out = std::move(items);
    return true;
  } else if constexpr (Record<T>) {
    if (!j.is_object()) return Expected(path, "object", j, error);
    const auto fields = BvJsonFields(static_cast<const T*>(nullptr));
    if (!std::apply([&](const auto&... field) { return (ReadField(j, out, field, path, error) && ...); },
                    fields))
      return false;
    if constexpr (CheckedRecord<T>) {
      if (std::optional<Refusal> refusal = BvJsonCheck(std::as_const(out))) {
        const Path child{path, refusal->key, 0, false};
        return Fail(&child, refusal->reason, error);
      }
    }
    return true;
  } else {
    static_assert(kDependentFalse<T>, "type has no JSON mapping; declare it with BV_JSON_RECORD");
    return false;
  }
}

template <class T>
nlohmann::ordered_json WriteValue(const T& value) {
  using nlohmann::ordered_json;
  if constexpr (std::is_same_v<T, bool> || kIsInteger<T> || std::is_same_v<T, double> ||
                std::is_same_v<T, std::string>) {
    return ordered_json(value);
  } else if constexpr (std::is_enum_v<T>) {
    return ordered_json(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_same_v<T, float>) {
    return ordered_json(ShortestDouble(value));
  } else if constexpr (IsOptional<T>::value) {
    return value.has_value() ? WriteValue(*value) : ordered_json(nullptr);
  } else if constexpr (IsVector<T>::value) {
    ordered_json items = ordered_json::array();
    for (const auto& item : value) items.push_back(WriteValue(item));
    return items;
  } else if constexpr (IsStringMap<T>::value) {
    ordered_json items = ordered_json::object();
    for (const auto& [key, item] : value) items[key] = WriteValue(item);
    return items;
  } else if constexpr (Record<T>) {
    ordered_json object = ordered_json::object();
    const auto fields = BvJsonFields(static_cast<const T*>(nullptr));
    std::apply([&](const auto&... field) { ((object[field.key] = WriteValue(value.*(field.member))), ...); },
               fields);
    return object;
  } else {
    static_assert(kDependentFalse<T>, "type has no JSON mapping; declare it with BV_JSON_RECORD");
    return {};
  }
}

template <class J, class T>
Result ReadInto(const J& j, T& out) {
  T copy = out;
  std::string error;
  if (!ReadValue(j, copy, nullptr, error)) return Result::Fail(std::move(error));
  out = std::move(copy);
  return Result::Ok();
}

// Parses text as JSON; on failure `error` holds the line, column and reason.
// Text nested deeper than kMaxJsonDepth, or holding a number no double can hold,
// is refused like a syntax error.
bool ParseText(std::string_view text, nlohmann::json& out, std::string& error);

// Passes its arguments through; the leading int soaks up the macro's first comma.
template <class... F>
constexpr auto MakeFields(int, F... fields) {
  return std::make_tuple(fields...);
}

}  // namespace detail

// Parses JSON text without ever throwing: the document, or an error that
// names the line and column (syntax, numbers out of range, nesting deeper
// than kMaxJsonDepth).
std::optional<nlohmann::json> ParseDocument(std::string_view text, std::string& error);
std::optional<nlohmann::ordered_json> ParseOrderedDocument(std::string_view text, std::string& error);

// Reads a JSON value onto `out`, which keeps its defaults for absent keys.
// On failure `out` is unchanged.
template <class T>
Result Read(const nlohmann::json& j, T& out) {
  return detail::ReadInto(j, out);
}
template <class T>
Result Read(const nlohmann::ordered_json& j, T& out) {
  return detail::ReadInto(j, out);
}

// Parses text and reads it onto `out`; syntax errors carry line and column.
template <class T>
Result Parse(std::string_view text, T& out) {
  nlohmann::json j;
  std::string error;
  if (!detail::ParseText(text, j, error)) return Result::Fail(std::move(error));
  return detail::ReadInto(j, out);
}

template <class T>
nlohmann::ordered_json Write(const T& value) {
  return detail::WriteValue(value);
}

// Compact text of a JSON value. Never throws: invalid UTF-8 in a string (which
// can come from device data, never from parsed text) is replaced by U+FFFD.
std::string Dump(const nlohmann::ordered_json& value);

template <class T>
std::string WriteText(const T& value) {
  return Dump(Write(value));
}

}  // namespace engine::json

// --- Field-list macros -------------------------------------------------------

#define BV_JSON_RECORD(Type, ...)                                                      \
  [[maybe_unused]] inline auto BvJsonFields(const Type*) {                             \
    return ::engine::json::detail::MakeFields(0 BV_JSON_DETAIL_FOR_EACH(Type, __VA_ARGS__)); \
  }

#define BV_JSON_RECORD_DERIVED(Type, Base, ...)                                                   \
  [[maybe_unused]] inline auto BvJsonFields(const Type*) {                                        \
    return std::tuple_cat(BvJsonFields(static_cast<const Base*>(nullptr)),                        \
                          ::engine::json::detail::MakeFields(0 BV_JSON_DETAIL_FOR_EACH(Type, __VA_ARGS__))); \
  }

// Entry: `name` maps to key "name"; `(name, "key")` maps to an explicit key.
#define BV_JSON_DETAIL_ENTRY(T, x) BV_JSON_DETAIL_CAT(BV_JSON_DETAIL_ENTRY_, BV_JSON_DETAIL_IS_PAREN(x))(T, x)
#define BV_JSON_DETAIL_ENTRY_0(T, x) , ::engine::json::Field(#x, &T::x)
#define BV_JSON_DETAIL_ENTRY_1(T, x) BV_JSON_DETAIL_ENTRY_KEYED(T, BV_JSON_DETAIL_UNPAREN x)
#define BV_JSON_DETAIL_ENTRY_KEYED(T, ...) BV_JSON_DETAIL_ENTRY_KEYED_(T, __VA_ARGS__)
#define BV_JSON_DETAIL_ENTRY_KEYED_(T, member, key) , ::engine::json::Field(key, &T::member)
#define BV_JSON_DETAIL_UNPAREN(...) __VA_ARGS__

#define BV_JSON_DETAIL_IS_PAREN(x) BV_JSON_DETAIL_SECOND(BV_JSON_DETAIL_PROBE x, 0, ~)
#define BV_JSON_DETAIL_PROBE(...) ~, 1
#define BV_JSON_DETAIL_SECOND(...) BV_JSON_DETAIL_SECOND_(__VA_ARGS__)
#define BV_JSON_DETAIL_SECOND_(a, b, ...) b
#define BV_JSON_DETAIL_CAT(a, b) BV_JSON_DETAIL_CAT_(a, b)
#define BV_JSON_DETAIL_CAT_(a, b) a##b

// Repeats an entry per argument; the rescans allow up to 256 fields a record.
#define BV_JSON_DETAIL_PARENS ()
#define BV_JSON_DETAIL_EXPAND(...) \
  BV_JSON_DETAIL_EXPAND4(BV_JSON_DETAIL_EXPAND4(BV_JSON_DETAIL_EXPAND4(BV_JSON_DETAIL_EXPAND4(__VA_ARGS__))))
#define BV_JSON_DETAIL_EXPAND4(...) \
  BV_JSON_DETAIL_EXPAND3(BV_JSON_DETAIL_EXPAND3(BV_JSON_DETAIL_EXPAND3(BV_JSON_DETAIL_EXPAND3(__VA_ARGS__))))
#define BV_JSON_DETAIL_EXPAND3(...) \
  BV_JSON_DETAIL_EXPAND2(BV_JSON_DETAIL_EXPAND2(BV_JSON_DETAIL_EXPAND2(BV_JSON_DETAIL_EXPAND2(__VA_ARGS__))))
#define BV_JSON_DETAIL_EXPAND2(...) \
  BV_JSON_DETAIL_EXPAND1(BV_JSON_DETAIL_EXPAND1(BV_JSON_DETAIL_EXPAND1(BV_JSON_DETAIL_EXPAND1(__VA_ARGS__))))
#define BV_JSON_DETAIL_EXPAND1(...) __VA_ARGS__
#define BV_JSON_DETAIL_FOR_EACH(T, ...) \
  __VA_OPT__(BV_JSON_DETAIL_EXPAND(BV_JSON_DETAIL_FOR_EACH_STEP(T, __VA_ARGS__)))
#define BV_JSON_DETAIL_FOR_EACH_STEP(T, x, ...) \
  BV_JSON_DETAIL_ENTRY(T, x) __VA_OPT__(BV_JSON_DETAIL_FOR_EACH_AGAIN BV_JSON_DETAIL_PARENS(T, __VA_ARGS__))
#define BV_JSON_DETAIL_FOR_EACH_AGAIN() BV_JSON_DETAIL_FOR_EACH_STEP
