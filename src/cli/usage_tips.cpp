// Usage tips: what the parser left over, held against the names the tree offers.
#include "cli/usage_tips.hpp"

#include <algorithm>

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

std::string tip_for(const CLI::App& app, const HelpFormatter& formatter, const CLI::App* command,
                    const CLI::ParseError& error) {
  if (auto tip = misplaced_option(app); !tip.empty()) return tip;
  if (dynamic_cast<const CLI::ExtrasError*>(&error) == nullptr) return {};
  const auto unexpected = command->remaining();
  if (unexpected.empty()) return {};
  return closest_to_unexpected(app, formatter, command, unexpected.front());
}

}  // namespace veltane::cli
