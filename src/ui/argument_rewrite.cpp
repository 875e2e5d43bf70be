// The pre-pass over the argument list. Only the word in subcommand position is mapped, so a flag form
// elsewhere (or a value that happens to read "--client") keeps its meaning.
#include "ui/argument_rewrite.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <utility>

namespace veltane::ui {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> subcommand_spellings{{
    {"--client", "client"},
    {"--mmc", "mmc"},
    {"--prism", "mmc"},
    {"--server", "server"},
    {"--list-game-versions", "game-versions"},
    {"--list-minecraft-versions", "game-versions"},
    {"minecraft-versions", "game-versions"},
    {"--list-loader-versions", "loader-versions"},
    {"--intermediary-generations", "intermediary-generations"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> option_spellings{{
    {"--generation", "--gen"},
    {"--download-server", "--download-minecraft"},
    {"--download", "--download-minecraft"},
}};

// Every option of the tree that takes a value, under each of its names.
constexpr std::array<std::string_view, 15> value_options{
    "-d",
    "--dir",
    "-p",
    "--generate-profile",
    "-z",
    "--generate-zip",
    "-c",
    "--copy-profile-path",
    "--gen",
    "-m",
    "--minecraft-version",
    "--loader-type",
    "--loader-version",
    "--args",
    "--java",
};

// "--generation" → "--gen", "--generation=2" → "--gen=2".
std::string canonical_option(const std::string& word) {
  const auto equals = word.find('=');
  const std::string_view name = std::string_view(word).substr(0, equals);
  for (const auto& [alias, canonical] : option_spellings) {
    if (name == alias)
      return std::string(canonical) + (equals == std::string::npos ? "" : word.substr(equals));
  }
  return word;
}

// Brings "NAME=VALUE" of a value option into a form the parser reads as the user meant it: it would keep
// the "=" of a short option's value ("-m=1.8.9" → "=1.8.9"), and it drops an empty value and takes the
// next word instead, although an empty value is legitimate ("--args=" passes one empty Java argument).
void split_equals_value(std::vector<std::string>& arguments, std::size_t index) {
  const std::string word = arguments[index];
  const auto equals = word.find('=');
  if (equals == std::string::npos || !takes_value(std::string_view(word).substr(0, equals))) return;
  const std::string name = word.substr(0, equals);
  const std::string value = word.substr(equals + 1);
  const bool is_short = !name.starts_with("--");
  if (value.empty()) {
    arguments[index] = name;
    arguments.insert(arguments.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::string());
  } else if (is_short) {
    arguments[index] = name + value;  // "-m1.8.9": the attached form
  }
}

}  // namespace

bool takes_value(std::string_view word) {
  return std::find(value_options.begin(), value_options.end(), word) != value_options.end();
}

std::vector<std::string> other_spellings(std::string_view canonical) {
  std::vector<std::string> spellings;
  using Table = std::span<const std::pair<std::string_view, std::string_view>>;
  for (const Table table : {Table(subcommand_spellings), Table(option_spellings)}) {
    for (const auto& [spelling, name] : table) {
      if (name == canonical) spellings.emplace_back(spelling);
    }
  }
  return spellings;
}

std::string canonical_subcommand(const std::string& word) {
  for (const auto& [spelling, canonical] : subcommand_spellings) {
    if (word == spelling) return std::string(canonical);
  }
  return word;
}

std::vector<std::string> rewrite_arguments(std::vector<std::string> arguments) {
  if (arguments.empty()) return arguments;

  std::vector<std::string> command_path;
  std::size_t index = 0;
  if (arguments[0] == "help") {
    // The built-in help takes subcommand names; the first may be spelled any accepted way.
    if (arguments.size() > 1) arguments[1] = canonical_subcommand(arguments[1]);
    return arguments;
  }
  arguments[0] = canonical_subcommand(arguments[0]);
  if (!arguments[0].starts_with('-')) {
    command_path.push_back(arguments[0]);
    index = 1;
  }

  for (; index < arguments.size(); ++index) {
    if (arguments[index] == "--") break;  // everything after it is positional
    arguments[index] = canonical_option(arguments[index]);
    split_equals_value(arguments, index);
    const std::string& word = arguments[index];
    if (word == "run" && command_path.size() == 1 && command_path[0] == "server")
      command_path.push_back(word);
    if (!takes_value(word)) continue;

    // The parser would take the next word as the value whatever it looks like; a hyphen word there is
    // far more likely a forgotten value (or "--args -Xmx2G" that needed "=").
    if (index + 1 < arguments.size()) {
      const std::string& value = arguments[index + 1];
      if (value.size() > 1 && value.starts_with('-')) {
        throw ArgumentError("the value '" + value + "' of " + word + " begins with a hyphen; write it as " +
                                word + "=" + value,
                            command_path);
      }
    }
    ++index;  // the value is never an option name or a subcommand
  }
  return arguments;
}

std::optional<std::vector<std::string>> help_request(const std::vector<std::string>& arguments) {
  const auto end = std::find(arguments.begin(), arguments.end(), "--");
  if (std::find_if(arguments.begin(), end,
                   [](const std::string& word) { return word == "-h" || word == "--help"; }) == end) {
    return std::nullopt;
  }
  std::vector<std::string> path;
  auto word = arguments.begin();
  if (word != end && *word == "help") ++word;
  if (word == end) return path;
  const std::string first = canonical_subcommand(*word);
  if (first.starts_with('-')) return path;  // an option of the program itself
  path.push_back(first);
  if (path.front() == "server") {
    for (++word; word != end; ++word) {
      if (*word == "run") {
        path.push_back("run");
        break;
      }
      if (takes_value(*word) && word + 1 != end) ++word;  // "-d run" names a folder
    }
  }
  return path;
}

}  // namespace veltane::ui
