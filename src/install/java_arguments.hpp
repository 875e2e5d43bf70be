// The server run's --args text as a list of Java arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltane::install {

// Splits at spaces and drops the empty pieces: an empty text (an unset variable in "$JAVA_OPTS"), a
// doubled, leading or trailing space never hand the JVM an empty argument, which it would take for the
// name of the class to run. A tab stays inside its argument.
std::vector<std::string> split_java_arguments(std::string_view text);

}  // namespace veltane::install
