// Help formatting: entries in two columns (or below the name when narrow), wrapped at spaces.
#include "cli/help_format.hpp"

#include <sstream>

namespace veltane::cli {
namespace {

// The words of a help text, where a bracketed note ("[default: /home/u/.minecraft]") counts as one word so
// that a wrapped line never splits it.
std::vector<std::string> help_words(const std::string& text) {
  std::vector<std::string> words;
  std::stringstream input(text);
  for (std::string word; input >> word;) {
    // A word opening with '[' stays open until a word ends with ']', and each word read meanwhile
    // is glued to it: "[possible", "values:", "a,", "b]" become a single entry. A bracket that
    // never closes takes in the rest of the text. Runs of spaces and line breaks come out as one
    // space, because the stream splits on any whitespace.
    if (!words.empty() && words.back().starts_with('[') && !words.back().ends_with(']')) {
      words.back() += " " + word;
    } else {
      words.push_back(word);
    }
  }
  return words;
}

// The words of `text` filled into lines of at most `room` columns, each new line starting with `line_break`.
std::string wrapped(const std::string& text, std::size_t room, const std::string& line_break) {
  std::string out;
  std::size_t line = 0;
  for (const std::string& word : help_words(text)) {
    // The 1 is the space before the word. With room 10, "alpha beta gamma" puts "alpha beta" (5 +
    // 1 + 4) on one line and breaks before "gamma". The first word of a line is placed without a
    // check, so one longer than the room overruns it instead of being cut.
    if (line > 0 && line + 1 + word.size() > room) {
      out += line_break;
      line = 0;
    } else if (line > 0) {
      out += ' ';
      ++line;
    }
    out += word;
    line += word.size();
  }
  return out;
}

}  // namespace

std::string HelpFormatter::entry(const std::string& name, const std::string& description) const {
  constexpr std::size_t narrow_indent = 10;
  constexpr std::size_t least_room = 40;
  // With the column width of 38 set in the constructor, two columns need a width of at least 78,
  // which the default of 80 meets.
  const bool two_columns = width_ >= get_column_width() + least_room;
  const std::size_t column = two_columns ? get_column_width() : narrow_indent;
  std::string out = "  " + name;
  if (description.empty()) return out + "\n";
  // The 1 keeps at least one space between name and description. At column 38, a name of 35
  // characters still shares the line (2 + 35 + 1 = 38), while one of 36 sends the description
  // below.
  if (!two_columns || out.size() + 1 > column) {
    out += "\n" + std::string(column, ' ');
  } else {
    out.append(column - out.size(), ' ');
  }
  // The sizes are unsigned, so subtracting a larger column would wrap round to a huge room. A room
  // of 1 puts each word on its own line instead.
  const std::size_t room = width_ > column ? width_ - column : 1;
  return out + wrapped(description, room, "\n" + std::string(column, ' ')) + "\n";
}

std::string HelpFormatter::make_option(const CLI::Option* option, bool is_positional) const {
  return entry(make_option_name(option, is_positional) + make_option_opts(option), make_option_desc(option));
}

void HelpFormatter::subcommand_names(const CLI::App* subcommand, std::string flag_form, std::string aliases) {
  // The key is the address, so lookups must pass the same CLI::App object. A second call for it
  // replaces both texts.
  subcommand_names_[subcommand] = {std::move(flag_form), std::move(aliases)};
}

std::vector<std::string> HelpFormatter::visible_flag_forms(const CLI::App* subcommand) const {
  std::vector<std::string> forms;
  const auto found = subcommand_names_.find(subcommand);
  if (found == subcommand_names_.end()) return forms;
  if (!found->second.first.empty()) forms.push_back(found->second.first);
  std::stringstream aliases(found->second.second);
  for (std::string alias; std::getline(aliases, alias, ',');) {
    // Splitting "prism, --prism" at the comma leaves a space before the second name, which would
    // hide its dashes from the test below. A blank piece is erased whole and then fails that test.
    alias.erase(0, alias.find_first_not_of(' '));
    if (alias.starts_with("--")) forms.push_back(alias);
  }
  return forms;
}

std::string HelpFormatter::make_option_name(const CLI::Option* option, bool is_positional) const {
  if (is_positional) return CLI::Formatter::make_option_name(option, is_positional);
  std::string name;
  for (const auto& short_name : option->get_snames()) name += "-" + short_name + ", ";
  // Four spaces take the place of "-d, ", so long names line up whether or not a short one
  // precedes them.
  if (name.empty()) name = "    ";
  for (const auto& long_name : option->get_lnames()) name += "--" + long_name;
  return name;
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
  // Flags have no value name.
  return option->get_type_name().empty() ? std::string() : " <" + option->get_type_name() + ">";
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const {
  std::string text = option->get_description();
  // Each note goes in its own brackets because help_words keeps a bracketed text whole when the
  // description is wrapped.
  if (!option->get_default_str().empty()) text += " [default: " + option->get_default_str() + "]";
  if (const auto found = possible_values_.find(option); found != possible_values_.end()) {
    text += " [possible values: " + found->second + "]";
  }
  return text;
}

std::string HelpFormatter::make_subcommand(const CLI::App* subcommand) const {
  std::string text = subcommand->get_description();
  if (const auto found = subcommand_names_.find(subcommand); found != subcommand_names_.end()) {
    if (!found->second.first.empty()) text += " [flag: " + found->second.first + "]";
    if (!found->second.second.empty()) text += " [aliases: " + found->second.second + "]";
  }
  return entry(subcommand->get_name(), text);
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string name) const {
  std::string usage = get_label("Usage") + ": " + name;
  const auto options = app->get_options([](const CLI::Option* option) { return option->nonpositional(); });
  if (!options.empty()) usage += " [OPTIONS]";
  // Required options are spelled out after "[OPTIONS]", with their value name, so that the usage
  // line shows what can't be left out.
  for (const CLI::Option* option : options) {
    if (option->get_required()) usage += " --" + option->get_lnames().front() + make_option_opts(option);
  }
  for (const CLI::Option* option :
       app->get_options([](const CLI::Option* candidate) { return candidate->get_positional(); })) {
    // As the parser takes it: a required one bare, an optional one in brackets, "..." when it takes several.
    std::string word = option->get_name(true, false);
    if (option->get_expected_max() > 1) word += "...";
    usage += option->get_required() ? " " + word : " [" + word + "]";
  }
  // CLI11 stores option groups as subcommands without a name; the filter keeps them from
  // announcing a command that doesn't exist.
  if (!app->get_subcommands([](const CLI::App* sub) { return !sub->get_name().empty(); }).empty()) {
    usage += " [COMMAND]";
  }
  return usage + "\n";
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
  const std::string footer = app->get_footer();
  if (footer.empty()) return {};
  // Line breaks inside the footer don't survive, since wrapping refills its words from scratch.
  return wrapped(footer, width_, "\n") + "\n";
}

}  // namespace veltane::cli
