// The command tree: subcommands, options, help and version texts, and parsing into a CommandLine.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "install/default_folders.hpp"

namespace veltane::cli {

struct ParseResult {
  std::optional<CommandLine> command_line;  // present when the program goes on with it
  int exit_status = 0;                      // otherwise the parser has printed help, version or an error
};

inline constexpr int usage_error_status = 2;

// `arguments` is the process's argument list without the program name. Help and version go to `out`
// (status 0); usage errors and the help of a bare invocation go to `err` (status 2). Help descriptions
// wrap to `help_width` columns.
ParseResult parse_command_line(std::vector<std::string> arguments,
                               const install::DefaultDirectories& defaults, std::ostream& out,
                               std::ostream& err, std::size_t help_width = 80);

}  // namespace veltane::cli
