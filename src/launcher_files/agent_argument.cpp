// The JVM argument edit, shape by shape.
#include "launcher_files/agent_argument.hpp"

namespace veltane::actions::client {

using net::Json;

namespace {

// The member `key` of `object`, appended with `empty` when missing (an existing one keeps its place).
Json& member_or_append(Json& object, const char* key, Json empty) {
  auto found = object.find(key);
  if (found != object.end()) return *found;
  object[key] = std::move(empty);
  return object[key];
}

}  // namespace

void add_agent_argument(Json& launch_json, const std::string& argument) {
  if (!launch_json.is_object()) return;
  Json& arguments = member_or_append(launch_json, "arguments", Json::object());
  if (!arguments.is_object()) return;
  Json& jvm = member_or_append(arguments, "jvm", Json::array());
  if (!jvm.is_array()) return;
  jvm.insert(jvm.begin(), argument);
}

}  // namespace veltane::actions::client
