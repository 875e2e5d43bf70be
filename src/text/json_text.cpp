// JSON string escaping through the JSON library, so hand-built documents stay valid.
#include "text/json_text.hpp"

#include <exception>

#include "errors.hpp"
#include "text/json_record.hpp"

namespace veltane::text {

std::string json_string(std::string_view value) {
  try {
    return Json(std::string(value)).dump();
  } catch (const std::exception& error) {
    throw InstallerError::from_json(error);
  }
}

std::string json_string_content(std::string_view value) {
  auto quoted = json_string(value);
  return quoted.substr(1, quoted.size() - 2);
}

}  // namespace veltane::text
