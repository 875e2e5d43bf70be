// Adding the Wendle agent to a loader launch JSON's JVM arguments.
#pragma once

#include <string>

#include "text/json_record.hpp"

namespace veltane::actions::client {

// Puts `argument` first in "arguments" -> "jvm", creating either member (appended last) when missing.
// Where the document has another shape (root or "arguments" not an object, "jvm" not an array) the
// edit stops there: the launcher tolerates odd documents, so this does too.
void add_agent_argument(net::Json& launch_json, const std::string& argument);

}  // namespace veltane::actions::client
