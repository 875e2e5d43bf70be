// Optimal string alignment distance: Levenshtein plus the swap of two neighbours, the commonest typo.
#include "cli/suggestion.hpp"

#include <algorithm>

namespace veltane::cli {

std::size_t edit_distance(std::string_view from, std::string_view to) {
  const std::size_t rows = from.size() + 1;
  const std::size_t columns = to.size() + 1;
  std::vector<std::size_t> table(rows * columns);
  const auto at = [&table, columns](std::size_t row, std::size_t column) -> std::size_t& {
    return table[row * columns + column];
  };
  for (std::size_t row = 0; row < rows; ++row) at(row, 0) = row;
  for (std::size_t column = 0; column < columns; ++column) at(0, column) = column;
  for (std::size_t row = 1; row < rows; ++row) {
    for (std::size_t column = 1; column < columns; ++column) {
      const std::size_t cost = from[row - 1] == to[column - 1] ? 0 : 1;
      std::size_t best =
          std::min({at(row - 1, column) + 1, at(row, column - 1) + 1, at(row - 1, column - 1) + cost});
      if (row > 1 && column > 1 && from[row - 1] == to[column - 2] && from[row - 2] == to[column - 1]) {
        best = std::min(best, at(row - 2, column - 2) + 1);
      }
      at(row, column) = best;
    }
  }
  return at(rows - 1, columns - 1);
}

namespace {

// The one candidate that `matches`; nothing when none or several do.
template <class Match>
std::optional<std::string> only_match(const std::vector<std::string>& candidates, Match matches) {
  std::optional<std::string> only;
  for (const auto& candidate : candidates) {
    if (!matches(candidate) || candidate == only) continue;
    if (only) return std::nullopt;
    only = candidate;
  }
  return only;
}

}  // namespace

std::optional<std::string> closest_name(std::string_view word, const std::vector<std::string>& candidates) {
  // Hyphens lead both options and names; they say nothing about how alike two words are.
  const std::size_t letters = word.size() - std::min(word.find_first_not_of('-'), word.size());
  const std::size_t limit = std::max<std::size_t>(1, letters / 3);
  std::optional<std::string> best;
  std::size_t best_distance = limit + 1;
  bool tie = false;
  for (const auto& candidate : candidates) {
    const std::size_t distance = edit_distance(word, candidate);
    if (distance < best_distance) {
      best = candidate;
      best_distance = distance;
      tie = false;
    } else if (distance == best_distance && candidate != best) {
      tie = true;
    }
  }
  if (best && !tie) return best;

  // A beginning long enough to mean something: "inter" → "intermediary-generations"; else the last words
  // of a longer name: "--snapshots" → "--show-snapshots".
  if (letters < 3) return std::nullopt;
  if (auto only = only_match(candidates,
                             [word](const std::string& candidate) { return candidate.starts_with(word); }))
    return only;
  const std::string_view dashes = word.substr(0, word.size() - letters);
  // Appended, not "-" + std::string(…): that trips a false -Wrestrict in the MinGW build.
  std::string last_words(1, '-');
  last_words.append(word.substr(dashes.size()));
  return only_match(candidates, [&](const std::string& candidate) {
    return candidate.starts_with(dashes) && candidate.size() > dashes.size() &&
           candidate[dashes.size()] != '-' && candidate.ends_with(last_words);
  });
}

}  // namespace veltane::cli
