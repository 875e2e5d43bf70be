// Rewrites the argument list before parsing: hidden aliases and the subcommands' flag forms become the
// canonical names, so the parser only ever sees (and lists) the visible ones.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace veltane::ui {

// A usage error found before parsing; `command_path` names the subcommands seen so far, for the usage line.
class ArgumentError : public std::runtime_error {
 public:
  ArgumentError(const std::string& message, std::vector<std::string> command_path)
      : std::runtime_error(message), command_path_(std::move(command_path)) {}
  const std::vector<std::string>& command_path() const { return command_path_; }

 private:
  std::vector<std::string> command_path_;
};

// The canonical subcommand for a word written where a subcommand is expected ("--client" → "client",
// "minecraft-versions" → "game-versions"); other words come back unchanged.
std::string canonical_subcommand(const std::string& word);

// `arguments` without the program name. Throws ArgumentError for a value option followed by a separate
// word that begins with a hyphen: such a value must be written as --option=VALUE.
std::vector<std::string> rewrite_arguments(std::vector<std::string> arguments);

}  // namespace veltane::ui
