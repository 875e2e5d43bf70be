// Jar manifest text: the attribute lookup on arbitrary text, and line folding, whose physical lines
// must hold at most 72 bytes, split no character, and unfold to the logical line.
#include <string>

#include "archive/jar_manifest.hpp"
#include "fuzz_check.hpp"
#include "text/utf8.hpp"

namespace {

using veltane::fuzz::check;

void check_lookup(std::string_view input) {
  // The attribute name comes first, up to a NUL byte; the manifest follows.
  const auto split = input.find('\0');
  const std::string_view attribute = split == std::string_view::npos ? "Main-Class" : input.substr(0, split);
  const std::string_view manifest = split == std::string_view::npos ? input : input.substr(split + 1);
  const auto value = veltane::archive::find_manifest_attribute(manifest, attribute);
  if (!value) return;
  const std::string prefix = std::string(attribute) + ": ";
  check(manifest.starts_with(prefix) || manifest.find("\n" + prefix) != std::string_view::npos,
        "a found attribute starts a line");
  check(value->find('\n') == std::string::npos, "a value is one line");
  constexpr std::string_view whitespace = " \t\n\f\r";
  check(value->empty() || (whitespace.find(value->front()) == std::string_view::npos &&
                           whitespace.find(value->back()) == std::string_view::npos),
        "a value is trimmed");
  check(manifest.find(*value) != std::string_view::npos, "a value is taken from the manifest");
}

void check_wrap(std::string_view line) {
  const std::string wrapped = veltane::archive::wrap_manifest_line(line);
  // A CR LF inside the line itself could not be told from a fold.
  if (line.find("\r\n") != std::string_view::npos) return;
  const bool valid_utf8 = veltane::text::is_valid_utf8(line);
  std::string unfolded;
  bool previous_ends_in_space = false;
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    const auto end = wrapped.find("\r\n", start);
    std::string_view physical =
        std::string_view(wrapped).substr(start, end == std::string::npos ? end : end - start);
    check(physical.size() <= 72, "a physical line holds at most 72 bytes");
    if (valid_utf8) check(veltane::text::is_valid_utf8(physical), "no character is split");
    if (!first) {
      // The continuation marker is one space, two after a line that ends in a space.
      const std::string_view marker = previous_ends_in_space ? "  " : " ";
      check(physical.starts_with(marker), "a continuation line starts with its marker");
      physical.remove_prefix(marker.size());
    }
    unfolded.append(physical);
    if (end == std::string::npos) break;
    check(!physical.empty() || first, "no empty continuation line before another fold");
    previous_ends_in_space = !physical.empty() ? physical.back() == ' ' : previous_ends_in_space;
    start = end + 2;
  }
  check(unfolded == line, "unfolding gives the line back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = veltane::fuzz::as_text(data, size);
  check_lookup(input);
  check_wrap(input);
  return 0;
}
