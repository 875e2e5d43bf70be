// Strict JSON parsing with duplicate-member detection.
#include "text/json_record.hpp"

#include <set>

namespace veltane::text {

namespace {

// Copying, comparing and printing a document recurse once per level, so a body of a few hundred
// thousand "[" would overflow the stack; the services' documents nest a handful of levels.
constexpr int max_depth = 512;
constexpr const char* nesting_error = "invalid document: arrays and objects nested more than 512 levels deep";

enum class DuplicateMembers { reject, accept };

Json parse_bounded(std::string_view text, DuplicateMembers duplicates) {
  // One key set per open object; arrays push nothing because their elements have no keys.
  std::vector<std::set<std::string, std::less<>>> open_objects;
  auto check_duplicates = [&open_objects, duplicates](int depth, Json::parse_event_t event, Json& parsed) {
    if (duplicates == DuplicateMembers::accept) {
      if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
          depth >= max_depth) {
        throw DecodeError(nesting_error);
      }
      return true;
    }
    switch (event) {
      case Json::parse_event_t::object_start:
        if (depth >= max_depth) throw DecodeError(nesting_error);
        open_objects.emplace_back();
        break;
      case Json::parse_event_t::array_start:
        if (depth >= max_depth) throw DecodeError(nesting_error);
        break;
      case Json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case Json::parse_event_t::key: {
        auto key = parsed.get<std::string>();
        if (!open_objects.empty() && !open_objects.back().insert(key).second) {
          throw DecodeError("duplicate field `" + key + "`");
        }
        break;
      }
      default:
        break;
    }
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), check_duplicates);
  } catch (const Json::exception& error) {
    // A syntax error, or a number beyond the double range ("1e400", out_of_range). Without
    // nlohmann's internal tag ("[json.exception.parse_error.101] "): every caller shows this text to
    // the user, some without passing it through the HTTP client's error text.
    std::string_view description = error.what();
    if (description.starts_with("[json.exception.")) {
      const std::size_t end = description.find("] ");
      if (end != std::string_view::npos) description.remove_prefix(end + 2);
    }
    throw DecodeError(std::string(description));
  }
}

}  // namespace

Json parse_json_strict(std::string_view text) {
  return parse_bounded(text, DuplicateMembers::reject);
}

Json parse_json_lenient(std::string_view text) {
  return parse_bounded(text, DuplicateMembers::accept);
}

std::string json_type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string:
      return "string " + value.dump();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

namespace detail {

void throw_invalid_type(const Json& value, std::string_view expected) {
  throw DecodeError("invalid type: " + json_type_name(value) + ", expected " + std::string(expected));
}

}  // namespace detail

}  // namespace veltane::text
