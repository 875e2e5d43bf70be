// One plain record per command: its names, its options with their kind, default and help text, and the
// handling that turns what the parser found into the command line's result. The parser (CLI11 tree), the
// flag-form pre-pass, the help pages, the manual page (made from --help-all) and the shell completions are
// all generated from these records, so a new option is one entry here plus its handling beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"
#include "install/default_folders.hpp"

namespace veltane::cli {

enum class OptionKind {
  Flag,        // no value: "--json"
  Boolean,     // "true" or "false", written out: "-p, --generate-profile <VALUE>"
  Text,        // free text: "--loader-version <VERSION>"
  Choice,      // one of `choices`
  Directory,   // a folder, completed as one
  File,        // a file, completed as one
  Generation,  // a whole number from 0 to 4294967295
};

struct OptionRecord {
  std::string_view key{};    // how the command's handling asks for the value: "dir"
  std::string_view names{};  // short first, comma-separated: "-d,--dir"
  OptionKind kind = OptionKind::Flag;
  std::string_view value_name{};  // "DIR"; empty for flags
  std::string_view help{};
  std::string_view default_value{};  // shown on the help page and used when absent
  std::string install::DefaultDirectories::*default_folder =
      nullptr;                              // a default resolved at start-up instead
  std::vector<std::string_view> choices{};  // for Choice; Boolean has "true", "false"
  bool ignore_case = false;                 // Choice: "QUILT" is "quilt"
  bool required = false;
  std::vector<std::string_view> hidden_names{};  // accepted, mapped onto the first long name, never offered
};

// What the parser found for one command, asked for by option key.
class ParsedOptions {
 public:
  // The value as written, or the default when the option was not given.
  virtual const std::string& text(std::string_view key) const = 0;
  // Whether the option was written on the line (for a flag: whether it is set).
  virtual bool given(std::string_view key) const = 0;
  // The subcommand that was parsed below this command, or nothing.
  virtual const ParsedOptions* subcommand(std::string_view name) const = 0;

 protected:
  ~ParsedOptions() = default;
};

struct CommandRecord {
  std::string_view name{};
  std::string_view help{};
  std::string_view flag_form{};  // the long-flag spelling shown on the help page: "--client"
  std::vector<std::string_view>
      aliases{};  // shown as aliases; a word is a parser alias, a "--" one a flag form
  std::vector<std::string_view> hidden_names{};  // accepted where the command goes, never offered
  std::vector<OptionRecord> options{};           // in help-page order
  std::vector<CommandRecord> subcommands{};      // their options follow the command's own on the line
  // Builds the result from what the parser found; empty for a subcommand that its parent's handling reads.
  CommandLine (*handle)(const ParsedOptions& parsed) = nullptr;
};

// The installer's commands in help-page order (help and completions, the parser's own, are not among them).
const std::vector<CommandRecord>& command_records();

// The number --gen takes, or nothing for text that is not one.
std::optional<std::uint32_t> parse_generation(const std::string& text);

}  // namespace veltane::cli
