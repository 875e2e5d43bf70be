// The "tip:" line below a usage error, when there is something to say: an option written after its
// command's subcommand, or the closest name to a word the parser did not expect.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "cli/help_format.hpp"

namespace veltane::cli {

// The visible subcommands of `command` under their names and visible aliases.
std::vector<std::string> subcommand_names(const CLI::App* command);

// The tip for `error`, which the parser of the tree `app` met in `command`; empty when there is none.
std::string tip_for(const CLI::App& app, const HelpFormatter& formatter, const CLI::App* command,
                    const CLI::ParseError& error);

}  // namespace veltane::cli
