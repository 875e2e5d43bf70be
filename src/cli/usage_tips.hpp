// A usage error in the program's own words, and the "tip:" line below it when there is something to say:
// an option written after its command's subcommand, or the closest name to a word the parser did not
// expect.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

#include "cli/help_format.hpp"

namespace veltane::cli {

// The visible subcommands of `command` under their names and visible aliases.
std::vector<std::string> subcommand_names(const CLI::App* command);

struct UsageMessage {
  std::string message;  // after "error: "
  std::string tip;      // empty when there is nothing to say
};

// The values an option accepts, when they are a fixed few; empty otherwise.
using ChoicesOf = std::function<std::vector<std::string>(const CLI::Option*)>;

// `error`, which the parser of the tree `app` met in `command`, said as the rest of the program speaks:
// words the parser did not expect come first (a misspelt option explains a "missing" one) and in the
// order they were written in `words`; a repeated option and a missing value are plain sentences naming
// the option.
UsageMessage usage_message(const CLI::App& app, const HelpFormatter& formatter, const CLI::App* command,
                           const CLI::ParseError& error, const std::vector<std::string>& words,
                           const ChoicesOf& choices_of);

}  // namespace veltane::cli
