// Adding the Wendle agent to a loader launch JSON's JVM arguments.
#pragma once

#include <filesystem>
#include <string>

#include "text/json_record.hpp"

namespace veltane::launcher_files {

// "-javaagent:" and the jar's path, made absolute against `working_dir` when relative: the launcher
// starts the game in the game folder, where a relative path would name nothing. Links are not resolved
// and "." parts are left out; ".." stays, since it means something else after a link.
std::string agent_argument(const std::filesystem::path& wendle_jar, const std::filesystem::path& working_dir);

// Puts `argument` first in "arguments" -> "jvm", creating either member (appended last) when missing.
// Where the document has another shape (root or "arguments" not an object, "jvm" not an array) the
// edit stops there: the launcher tolerates odd documents, so this does too.
void add_agent_argument(text::Json& launch_json, const std::string& argument);

}  // namespace veltane::launcher_files
