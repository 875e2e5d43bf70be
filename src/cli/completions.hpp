// Shell completion scripts for bash, zsh and fish, generated from the command tree so they cannot drift.
#pragma once

#include <string>
#include <string_view>

#include "cli/command_description.hpp"

namespace veltane::cli {

// `shell` is "bash", "zsh" or "fish"; `root` describes the whole program. The scripts complete subcommands,
// options, the possible values of value options, directories for --dir and files for --java.
std::string completion_script(std::string_view shell, const CommandDescription& root);

}  // namespace veltane::cli
