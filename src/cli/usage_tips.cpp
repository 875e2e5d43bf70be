// Usage tips: what the parser left over, held against the names the tree offers.
#include "cli/usage_tips.hpp"

#include <algorithm>
#include <string_view>

#include "cli/suggestion.hpp"

namespace veltane::cli {
namespace {

// Names a user may write for the options of `command`, hidden spellings left out.
std::vector<std::string> option_names(const CLI::App* command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command->get_options()) {
    if (option->get_positional() || option->get_group().empty()) continue;
    for (const auto& name : option->get_lnames()) names.push_back("--" + name);
    for (const auto& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

// An option of a command written after its subcommand belongs before it ("server … run -m 1").
std::string misplaced_option(const CLI::App& app) {
  for (const CLI::App* command : app.get_subcommands()) {
    for (const CLI::App* subcommand : command->get_subcommands()) {
      const auto options = option_names(command);
      const std::string& parent = command->get_name();
      const std::string& child = subcommand->get_name();
      for (const auto& word : subcommand->remaining()) {
        const std::string name = word.substr(0, word.find('='));
        if (std::find(options.begin(), options.end(), name) != options.end()) {
          return "'" + name + "' is an option of '" + parent + "': write it before '" + child +
                 "', as in 'veltane-installer " + parent + " " + name + " … " + child + "'";
        }
      }
    }
  }
  return {};
}

// The closest name to a word the parser did not expect in `command`, if one is close.
std::string closest_to_unexpected(const CLI::App& app, const HelpFormatter& formatter,
                                  const CLI::App* command, const std::string& word) {
  const std::string name = word.substr(0, word.find('='));
  std::vector<std::string> candidates =
      name.starts_with('-') ? option_names(command) : subcommand_names(command);
  if (command == &app && name.starts_with("--")) {
    // The subcommands' flag forms are written where a subcommand goes.
    for (const CLI::App* subcommand : app.get_subcommands({})) {
      for (auto& form : formatter.visible_flag_forms(subcommand)) candidates.push_back(std::move(form));
    }
  }
  if (const auto closest = closest_name(name, candidates)) return "did you mean '" + *closest + "'?";
  return {};
}

// The words the parser could not place, in the order they were written (CLI11 gives them otherwise). A
// subcommand hands what follows "--" back to the commands above it, when it takes no positional words.
std::vector<std::string> unexpected_words(const CLI::App* command, const std::vector<std::string>& words) {
  std::vector<std::string> left;
  for (const CLI::App* level = command; level != nullptr; level = level->get_parent()) {
    const auto words_left = level->remaining();
    left.insert(left.end(), words_left.begin(), words_left.end());
  }
  std::vector<std::string> ordered;
  for (const auto& word : words) {
    const auto found = std::find(left.begin(), left.end(), word);
    if (found == left.end()) continue;
    ordered.push_back(word);
    left.erase(found);
  }
  ordered.insert(ordered.end(), left.begin(), left.end());
  return ordered;
}

std::string quoted_list(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t index = 0; index < words.size(); ++index) {
    if (index > 0) text += index + 1 == words.size() ? " and " : ", ";
    text += "'" + words[index] + "'";
  }
  return text;
}

std::string unexpected_message(const std::vector<std::string>& unexpected) {
  const std::string& first = unexpected.front();
  // What follows an unknown option is most likely its value: the option is the mistake to name.
  if (first.starts_with('-')) return "unknown option '" + first.substr(0, first.find('=')) + "'";
  return (unexpected.size() == 1 ? "unexpected argument " : "unexpected arguments ") +
         quoted_list(unexpected);
}

// CLI11 begins its texts about one option with the option's name and a colon: "--gen: …".
std::string option_name_in(std::string_view text) {
  const auto colon = text.find(": ");
  if (colon == std::string_view::npos || !text.starts_with('-')) return {};
  return std::string(text.substr(0, colon));
}

std::string missing_value_message(const std::string& name, const CLI::Option& option,
                                  const ChoicesOf& choices_of) {
  const auto choices = choices_of(&option);
  if (!choices.empty()) {
    return name + ": the value is missing [possible values: " + CLI::detail::join(choices, ", ") + "]";
  }
  return name + ": the value is missing: write it after the option, as in '" + name + " " +
         option.get_type_name() + "'";
}

}  // namespace

std::vector<std::string> subcommand_names(const CLI::App* command) {
  std::vector<std::string> names;
  for (const CLI::App* subcommand : command->get_subcommands(
           [](const CLI::App* sub) { return !sub->get_group().empty() && !sub->get_name().empty(); })) {
    names.push_back(subcommand->get_name());
    for (const auto& alias : subcommand->get_aliases()) names.push_back(alias);
  }
  return names;
}

namespace {

// Words after "--" given to `server … run`: the admin wants them to reach the server, which takes its
// settings from server.properties instead.
std::string words_for_the_server(const CLI::App* command, const std::vector<std::string>& words) {
  if (command->get_name() != "run" || std::find(words.begin(), words.end(), "--") == words.end()) return {};
  return "'run' passes no words to the server: set its port and other settings in server.properties in the "
         "server's folder, and Java options with --args";
}

std::string tip_for(const CLI::App& app, const HelpFormatter& formatter, const CLI::App* command,
                    const CLI::ParseError& error) {
  if (auto tip = misplaced_option(app); !tip.empty()) return tip;
  if (dynamic_cast<const CLI::ExtrasError*>(&error) == nullptr) return {};
  const auto unexpected = command->remaining();
  if (unexpected.empty()) return {};
  return closest_to_unexpected(app, formatter, command, unexpected.front());
}

}  // namespace

UsageMessage usage_message(const CLI::App& app, const HelpFormatter& formatter, const CLI::App* command,
                           const CLI::ParseError& error, const std::vector<std::string>& words,
                           const ChoicesOf& choices_of) {
  const std::string text = error.what();
  UsageMessage usage{text, tip_for(app, formatter, command, error)};
  const bool extras = dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr;
  const bool required = dynamic_cast<const CLI::RequiredError*>(&error) != nullptr;
  if (extras || required) {
    // CLI11 checks required options before it looks at the words left over.
    if (const auto unexpected = unexpected_words(command, words); !unexpected.empty()) {
      usage.message = unexpected_message(unexpected);
      if (auto server_tip = words_for_the_server(command, words); !server_tip.empty()) {
        usage.tip = std::move(server_tip);
      } else if (auto tip = misplaced_option(app); !tip.empty()) {
        usage.tip = std::move(tip);
      } else {
        usage.tip = closest_to_unexpected(app, formatter, command, unexpected.front());
      }
      return usage;
    }
  }
  const std::string name = option_name_in(text);
  const CLI::Option* option = name.empty() ? nullptr : command->get_option_no_throw(name);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && option != nullptr) {
    if (text.find("At Most") != std::string::npos) {
      usage.message = name + ": given more than once; give it once";
    } else if (text.find("missing") != std::string::npos) {
      usage.message = missing_value_message(name, *option, choices_of);
    }
  } else if (required && text.ends_with(" is required")) {
    // A missing positional ("SHELL is required"): say what it takes.
    const std::string positional = text.substr(0, text.size() - std::string_view(" is required").size());
    if (const CLI::Option* wanted = command->get_option_no_throw(positional);
        wanted != nullptr && wanted->get_positional() && !wanted->get_description().empty()) {
      usage.message = text + ": " + wanted->get_description();
    }
  }
  return usage;
}

}  // namespace veltane::cli
