// Splitting --args.
#include "install/java_arguments.hpp"

namespace veltane::install {

// Walks from one space to the next and copies each non-empty piece into its own string: "-Xmx2G
// -Da=b" yields "-Xmx2G", an empty piece that is dropped, then "-Da=b".
std::vector<std::string> split_java_arguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = text.find(' ', start);
    const std::string_view piece =
        text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start);
    if (!piece.empty()) arguments.emplace_back(piece);
    if (space == std::string_view::npos) return arguments;
    start = space + 1;
  }
}

}  // namespace veltane::install
