// The server run's --args text as a list of Java arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltane::install {

// Splits at every single space: two spaces in a row give an empty argument between them, a leading
// or trailing space an empty first or last argument, and an empty text one empty argument.
std::vector<std::string> split_java_arguments(std::string_view text);

}  // namespace veltane::install
