// "Did you mean …?": the known name closest to a mistyped word.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltane::cli {

// Edits (insert, delete, substitute, swap of neighbours) that turn `from` into `to`.
std::size_t edit_distance(std::string_view from, std::string_view to);

// The candidate a typo most likely meant: the nearest by edit distance when it is close for the word's
// length (at most a third of it, and at least one edit allowed), or the only candidate the word begins.
// Nothing when none is close or two are equally close.
std::optional<std::string> closest_name(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace veltane::cli
