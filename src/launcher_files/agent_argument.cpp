// The JVM argument edit, shape by shape.
#include "launcher_files/agent_argument.hpp"

#include "errors.hpp"
#include "locales/catalogue.hpp"
#include "os/file.hpp"
#include "text/path_text.hpp"
#include "text/utf8.hpp"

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
  // The argument goes into a UTF-8 JSON document: a path of other bytes would name a file that does not
  // exist, so the installation stops here, before anything is written.
  if (!text::is_valid_utf8(os::utf8_of(absolute))) {
    throw InstallerError(
        locales::translate("client.error.path_not_utf8",
                           {{"path", text::path_text(absolute.parent_path().parent_path().parent_path())}}));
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
