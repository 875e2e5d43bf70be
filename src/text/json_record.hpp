// Strict JSON decoding shared by every service record: unknown members are ignored, a missing required
// member, a member given twice or a member of the wrong type fails with a DecodeError.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace veltane::text {

// Member order is kept: edited documents keep their members in place.
using Json = nlohmann::ordered_json;

class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses exactly one JSON document (surrounding whitespace allowed). Malformed text, a number beyond
// the double range, nesting deeper than 512 levels and an object member given twice fail with a
// DecodeError naming what is wrong and, where known, line and column.
Json parse_json_strict(std::string_view text);

// As parse_json_strict, but each element of the top-level object's array member `member` is handed to
// `element` as soon as it is parsed, in order, and not kept: that array stays in the document, empty. For
// documents whose one long list is read element by element (twenty thousand libraries are never held as
// one tree). The elements handed out before a later syntax error are handed out all the same.
Json parse_json_strict(std::string_view text, std::string_view member,
                       const std::function<void(Json&& element)>& element);

// For files that other programs write (the launcher's profiles): one JSON document under the same nesting
// limit, but a member given twice is accepted (the last value wins, at the first one's place), as the
// launcher itself reads it. Fails with a DecodeError.
Json parse_json_lenient(std::string_view text);

// The JSON type name used in "invalid type" messages ("a string", "a boolean", ...).
std::string json_type_name(const Json& value);

template <class T>
T decode(const Json& value);

namespace detail {

template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};

[[noreturn]] void throw_invalid_type(const Json& value, std::string_view expected);

}  // namespace detail

// Decodes one value: std::string, bool, integers (range-checked), Json (anything), std::vector<T>,
// and record types with `static T from_json(const Json&)`.
template <class T>
T decode(const Json& value) {
  if constexpr (std::is_same_v<T, Json>) {
    return value;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) detail::throw_invalid_type(value, "a string");
    return value.template get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) detail::throw_invalid_type(value, "a boolean");
    return value.template get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    const char* expected = std::is_signed_v<T> ? "a signed integer" : "an unsigned integer";
    if (value.is_number_unsigned()) {
      auto n = value.template get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        throw DecodeError("invalid value: integer `" + std::to_string(n) + "`, expected " + expected);
      }
      return static_cast<T>(n);
    }
    if (value.is_number_integer()) {
      auto n = value.template get<std::int64_t>();
      if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (n > 0 &&
           static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
        throw DecodeError("invalid value: integer `" + std::to_string(n) + "`, expected " + expected);
      }
      return static_cast<T>(n);
    }
    detail::throw_invalid_type(value, expected);
  } else if constexpr (detail::is_vector<T>::value) {
    if (!value.is_array()) detail::throw_invalid_type(value, "a sequence");
    T out;
    out.reserve(value.size());
    for (const auto& element : value) out.push_back(decode<typename T::value_type>(element));
    return out;
  } else {
    if (!value.is_object()) detail::throw_invalid_type(value, "a map");
    return T::from_json(value);
  }
}

// A member that must be present (null counts as present and must then have the right type).
template <class T>
T required(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end()) throw DecodeError("missing field `" + std::string(key) + "`");
  return decode<T>(*it);
}

// A member that may be absent or null.
template <class T>
std::optional<T> optional(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return decode<T>(*it);
}

}  // namespace veltane::text
