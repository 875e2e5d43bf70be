// Rewrites the argument list before parsing: hidden aliases and the subcommands' flag forms become the
// canonical names, so the parser only ever sees (and lists) the visible ones. The spellings and the options
// that take values come from the command records (cli/commands.hpp).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veltane::cli {

// A usage error found before parsing; `command_path` names the subcommands seen so far, for the usage line.
class ArgumentError : public std::runtime_error {
 public:
  ArgumentError(const std::string& message, std::vector<std::string> command_path)
      : std::runtime_error(message), command_path_(std::move(command_path)) {}
  const std::vector<std::string>& command_path() const { return command_path_; }

 private:
  std::vector<std::string> command_path_;
};

// Whether `word` is the name of an option that takes a value ("-d", "--loader-type").
bool takes_value(std::string_view word);

// Every other spelling the pre-pass maps onto the subcommand or option `canonical`: "mmc" → "--mmc",
// "--prism"; "--gen" → "--generation".
std::vector<std::string> other_spellings(std::string_view canonical);

// The canonical subcommand for a word written where a subcommand is expected ("--client" → "client",
// "minecraft-versions" → "game-versions"); other words come back unchanged.
std::string canonical_subcommand(const std::string& word);

// `arguments` without the program name. Throws ArgumentError for a value option followed by a separate
// word that begins with a hyphen: such a value must be written as --option=VALUE.
std::vector<std::string> rewrite_arguments(std::vector<std::string> arguments);

// "-h" or "--help" anywhere before "--" asks for the help of the subcommand written, whatever else the
// line holds (a missing value, an unknown option). The path of subcommands named on the line, in canonical
// names ({"server", "run"}; empty for the top level), or nothing when the line asks for no help.
std::optional<std::vector<std::string>> help_request(const std::vector<std::string>& arguments);

}  // namespace veltane::cli
