// The JVM argument edit, shape by shape.
#include "launcher_files/agent_argument.hpp"

#include "text/path_text.hpp"

namespace veltane::launcher_files {

using text::Json;

namespace {

// The member `key` of `object`, appended with `empty` when missing (an existing one keeps its place).
Json& member_or_append(Json& object, const char* key, Json empty) {
  auto found = object.find(key);
  if (found != object.end()) return *found;
  object[key] = std::move(empty);
  return object[key];
}

}  // namespace

std::string agent_argument(const std::filesystem::path& wendle_jar,
                           const std::filesystem::path& working_dir) {
  const std::filesystem::path joined = wendle_jar.is_absolute() ? wendle_jar : working_dir / wendle_jar;
  std::filesystem::path absolute;
  for (const auto& part : joined) {
    if (part != "." && !part.empty()) absolute /= part;
  }
  return "-javaagent:" + text::path_text(absolute);
}

void add_agent_argument(Json& launch_json, const std::string& argument) {
  if (!launch_json.is_object()) return;
  Json& arguments = member_or_append(launch_json, "arguments", Json::object());
  if (!arguments.is_object()) return;
  Json& jvm = member_or_append(arguments, "jvm", Json::array());
  if (!jvm.is_array()) return;
  jvm.insert(jvm.begin(), argument);
}

}  // namespace veltane::launcher_files
