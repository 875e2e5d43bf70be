// The pre-pass over the argument list. Only the word in subcommand position is mapped, so a flag form
// elsewhere (or a value that happens to read "--client") keeps its meaning.
#include "cli/argument_rewrite.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "cli/commands.hpp"

namespace veltane::cli {
namespace {

using Spellings = std::vector<std::pair<std::string, std::string>>;  // (spelling, canonical name)

// The long name an option's other spellings map onto: "--gen" of "--gen".
std::string canonical_name(const OptionRecord& option) {
  std::string_view names = option.names;
  return std::string(names.substr(names.find("--")));
}

template <class Visit>
void for_each_option(const std::vector<CommandRecord>& commands, const Visit& visit) {
  for (const auto& command : commands) {
    for (const auto& option : command.options) visit(option);
    for_each_option(command.subcommands, visit);
  }
}

void add_once(Spellings& spellings, std::string spelling, std::string canonical) {
  std::pair entry{std::move(spelling), std::move(canonical)};
  if (std::find(spellings.begin(), spellings.end(), entry) == spellings.end())
    spellings.push_back(std::move(entry));
}

// Where a subcommand goes: its flag form, its aliases that are flags, its hidden names.
const Spellings& subcommand_spellings() {
  static const Spellings spellings = [] {
    Spellings all;
    for (const auto& command : command_records()) {
      const std::string name(command.name);
      if (!command.flag_form.empty()) add_once(all, std::string(command.flag_form), name);
      for (const auto alias : command.aliases) {
        if (alias.starts_with("--")) add_once(all, std::string(alias), name);
      }
      for (const auto hidden : command.hidden_names) add_once(all, std::string(hidden), name);
    }
    return all;
  }();
  return spellings;
}

// The hidden names of options: "--generation" → "--gen".
const Spellings& option_spellings() {
  static const Spellings spellings = [] {
    Spellings all;
    for_each_option(command_records(), [&all](const OptionRecord& option) {
      for (const auto hidden : option.hidden_names)
        add_once(all, std::string(hidden), canonical_name(option));
    });
    return all;
  }();
  return spellings;
}

// Every option of the tree that takes a value, under each of its names.
const std::vector<std::string>& value_options() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for_each_option(command_records(), [&all](const OptionRecord& option) {
      if (option.kind == OptionKind::Flag) return;
      std::string_view rest = option.names;
      while (!rest.empty()) {
        const auto comma = rest.find(',');
        std::string name(rest.substr(0, comma));
        if (std::find(all.begin(), all.end(), name) == all.end()) all.push_back(std::move(name));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
    });
    return all;
  }();
  return names;
}

// Whether `word` names a subcommand of the command `parent` ("run" of "server").
bool is_subcommand_of(const std::string& parent, const std::string& word) {
  for (const auto& command : command_records()) {
    if (command.name != parent) continue;
    for (const auto& subcommand : command.subcommands) {
      if (subcommand.name == word) return true;
    }
  }
  return false;
}

bool has_subcommands(const std::string& name) {
  for (const auto& command : command_records()) {
    if (command.name == name) return !command.subcommands.empty();
  }
  return false;
}

// "--generation" → "--gen", "--generation=2" → "--gen=2".
std::string canonical_option(const std::string& word) {
  const auto equals = word.find('=');
  const std::string_view name = std::string_view(word).substr(0, equals);
  for (const auto& [alias, canonical] : option_spellings()) {
    if (name == alias) return canonical + (equals == std::string::npos ? "" : word.substr(equals));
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
  const auto& names = value_options();
  return std::find(names.begin(), names.end(), word) != names.end();
}

std::vector<std::string> other_spellings(std::string_view canonical) {
  std::vector<std::string> spellings;
  for (const Spellings* table : {&subcommand_spellings(), &option_spellings()}) {
    for (const auto& [spelling, name] : *table) {
      if (name == canonical) spellings.push_back(spelling);
    }
  }
  return spellings;
}

std::string canonical_subcommand(const std::string& word) {
  for (const auto& [spelling, canonical] : subcommand_spellings()) {
    if (word == spelling) return canonical;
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
    if (command_path.size() == 1 && is_subcommand_of(command_path[0], word)) command_path.push_back(word);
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
  if (has_subcommands(path.front())) {
    for (++word; word != end; ++word) {
      if (is_subcommand_of(path.front(), *word)) {
        path.push_back(*word);
        break;
      }
      if (takes_value(*word) && word + 1 != end) ++word;  // "-d run" names a folder
    }
  }
  return path;
}

}  // namespace veltane::cli
