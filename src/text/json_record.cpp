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

// Where the elements of one top-level array member go instead of into the document.
struct HandOut {
  std::string_view member;
  const std::function<void(Json&&)>* element = nullptr;
};

Json parse_bounded(std::string_view text, DuplicateMembers duplicates, HandOut hand_out = {}) {
  // One key set per open object; arrays push nothing because their elements have no keys.
  std::vector<std::set<std::string, std::less<>>> open_objects;
  // nlohmann's depths: the top-level object's keys and its members' values open at 1, their elements at 2.
  bool top_level_object = false;
  bool member_key = false;  // the last top-level key is `member`
  bool in_member = false;   // inside that member's array
  const auto handed_out = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (hand_out.element == nullptr) return false;
    switch (event) {
      case Json::parse_event_t::object_start:
        if (depth == 0) top_level_object = true;
        return false;
      case Json::parse_event_t::key:
        if (depth == 1 && top_level_object)
          member_key = parsed.get_ref<const std::string&>() == hand_out.member;
        return false;
      case Json::parse_event_t::array_start:
        if (depth == 1 && member_key) in_member = true;
        return false;
      case Json::parse_event_t::array_end:
        if (depth == 1 && in_member) {
          in_member = false;
          member_key = false;
          return false;
        }
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::value:
        break;
    }
    if (!in_member || depth != 2) return false;
    (*hand_out.element)(std::move(parsed));
    return true;
  };
  const auto check_limits = [&open_objects, duplicates](int depth, Json::parse_event_t event, Json& parsed) {
    if (duplicates == DuplicateMembers::accept) {
      if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
          depth >= max_depth) {
        throw DecodeError(nesting_error);
      }
      return;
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
  };
  auto callback = [&check_limits, &handed_out](int depth, Json::parse_event_t event, Json& parsed) {
    // Checked before it may be handed out: an element's own members, and the element's end.
    check_limits(depth, event, parsed);
    return !handed_out(depth, event, parsed);
  };
  try {
    return Json::parse(text.begin(), text.end(), callback);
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

Json parse_json_strict(std::string_view text, std::string_view member,
                       const std::function<void(Json&& element)>& element) {
  return parse_bounded(text, DuplicateMembers::reject, HandOut{member, &element});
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
