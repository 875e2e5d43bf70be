// The help pages' layout on CLI11: "-d, --dir <DIR>  text [default: …] [possible values: …]", descriptions
// wrapped to the terminal, the subcommands' flag forms and aliases beside their names.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace veltane::cli {

// Help pages in the usual "-d, --dir <DIR>  text [default: …] [possible values: …]" layout.
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(38); }  // fits "-m, --minecraft-version <VERSION>" and two spaces

  // Descriptions wrap to this many columns.
  void width(std::size_t columns) { width_ = columns; }

  // "  name   description", the description wrapped at spaces to the width and its continuation lines
  // indented to the description column. A name too long for its column, or a terminal too narrow for
  // two columns, puts the description on the lines below the name, indented less.
  std::string entry(const std::string& name, const std::string& description) const;

  std::string make_option(const CLI::Option* option, bool is_positional) const override;

  void possible_values(const CLI::Option* option, std::string values) {
    possible_values_[option] = std::move(values);
  }
  // What the help page shows beside a subcommand's name: "[flag: --mmc] [aliases: prism, --prism]".
  void subcommand_names(const CLI::App* subcommand, std::string flag_form, std::string aliases);

  // The flag forms shown on the help page ("--client"; "--prism" among the aliases).
  std::vector<std::string> visible_flag_forms(const CLI::App* subcommand) const;

  std::string make_option_name(const CLI::Option* option, bool is_positional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_option_desc(const CLI::Option* option) const override;
  std::string make_subcommand(const CLI::App* subcommand) const override;
  std::string make_usage(const CLI::App* app, std::string name) const override;
  // The text after the help page, wrapped at spaces to the width like the descriptions.
  std::string make_footer(const CLI::App* app) const override;

 private:
  std::size_t width_ = 80;
  std::map<const CLI::Option*, std::string> possible_values_;
  std::map<const CLI::App*, std::pair<std::string, std::string>> subcommand_names_;
};

}  // namespace veltane::cli
