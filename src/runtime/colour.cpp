// The colour wish from the environment.
#include "runtime/colour.hpp"

#include <cstdlib>
#include <string_view>

namespace veltane::runtime {

Colour colour_from_environment() {
  const char* no_colour = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  // An empty NO_COLOR counts as unset, and TERM must be exactly "dumb"; with neither variable set,
  // colour stays on.
  if ((no_colour != nullptr && *no_colour != '\0') || (term != nullptr && std::string_view(term) == "dumb")) {
    return Colour::Off;
  }
  return Colour::On;
}

}  // namespace veltane::runtime
