// The command tree as plain data, for what is generated from it (shell completions) without CLI11.
#pragma once

#include <string>
#include <vector>

namespace veltane::cli {

struct OptionDescription {
  enum class Value { None, Text, Choice, Directory, File };

  std::vector<std::string> names;         // as written, short first: "-d", "--dir"
  std::vector<std::string> hidden_names;  // accepted but not offered: "--generation"
  std::string help;
  Value value = Value::None;
  std::string value_name;            // "DIR"; empty for flags
  std::vector<std::string> choices;  // for Value::Choice
};

struct CommandDescription {
  std::string name;
  std::vector<std::string> aliases;       // visible ones, offered beside the name ("prism")
  std::vector<std::string> flag_forms;    // visible long-flag spellings of the subcommand ("--client")
  std::vector<std::string> hidden_names;  // accepted but not offered ("minecraft-versions")
  std::string help;
  std::vector<OptionDescription> options;  // help and version included
  std::vector<CommandDescription> subcommands;
};

}  // namespace veltane::cli
