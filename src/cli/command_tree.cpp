// The command tree on CLI11, built from the command records (cli/commands.hpp). Only this file, the help
// format and the usage tips include CLI11, which compiles slowly.
#include "cli/command_tree.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

#include "cli/argument_rewrite.hpp"
#include "cli/command_description.hpp"
#include "cli/commands.hpp"
#include "cli/completions.hpp"
#include "cli/help_format.hpp"
#include "cli/suggestion.hpp"
#include "cli/usage_tips.hpp"

namespace veltane::cli {
namespace {

// Builds a CLI11 parser from the command records, parses the rewritten arguments with it and turns
// the outcome into a `CommandLine`, or into printed text and an exit status. CLI11 writes values
// straight into the strings and flags of the bound commands, and the record's `handle` reads them
// back by key, so the `Tree` must live until that call returns. Help requests are answered before
// the arguments are rewritten, and rewriting comes before parsing. The same finished tree also
// feeds the usage errors, the combined help and the completion scripts.
constexpr const char* program_name = "veltane-installer";
constexpr const char* version_text = "veltane-installer " VELTANE_VERSION;

enum class LetterCase { Exact, Ignored };

// Compares byte by byte; texts of different length are unequal. The casts are needed because
// `std::tolower` is undefined for negative `char` values.
bool equal_text(const std::string& left, const std::string& right, LetterCase letter_case) {
  if (letter_case == LetterCase::Exact) return left == right;
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// A check (not a transform): the value stays as the user wrote it.
CLI::Validator one_of(std::vector<std::string> values, LetterCase letter_case) {
  // CLI11 takes an empty string from a validator as success and other text as the error message.
  // The list is captured by copy because the validator outlives this call. The empty description
  // matters too: CLI11 would append one to the option's type name, which the completions read as
  // the value name.
  return CLI::Validator(
      [values, letter_case](std::string& value) -> std::string {
        for (const auto& allowed : values) {
          if (equal_text(value, allowed, letter_case)) return {};
        }
        return "invalid value '" + value + "' [possible values: " + CLI::detail::join(values, ", ") + "]";
      },
      "");
}

// Only tests the text. The parsed number is dropped and the option keeps its string, so the value
// must be converted again where it is used.
CLI::Validator generation_check() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        if (parse_generation(value)) return {};
        return "invalid value '" + value + "': expected an integer from 0 to 4294967295";
      },
      "");
}

// One command of the tree with the values CLI11 fills in, which its record's handling reads after a
// successful parse.
class BoundCommand final : public ParsedOptions {
 public:
  // Keeps a reference to the record and a pointer to the CLI11 command, owning neither; both must
  // outlive this object.
  BoundCommand(const CommandRecord& record, CLI::App* app) : record_(record), app_(app) {}

  const CommandRecord& record() const { return record_; }
  CLI::App* app() const { return app_; }

  // Gives the default when the option was not written. A key that has no value option, a flag's
  // included, throws `std::out_of_range`.
  const std::string& text(std::string_view key) const override { return texts_.at(key); }
  // Flags answer with their own value, other options with how often they were written. A default
  // therefore does not count as given, although `text` returns it. An unknown key throws.
  bool given(std::string_view key) const override {
    if (const auto flag = flags_.find(key); flag != flags_.end()) return flag->second;
    return options_.at(key)->count() > 0;
  }
  // Finds a subcommand only if it was on the parsed line; a declared one that was not written
  // gives null, like an unknown name.
  const ParsedOptions* subcommand(std::string_view name) const override {
    for (const auto& bound : subcommands_) {
      if (bound->record().name == name && bound->app()->parsed()) return bound.get();
    }
    return nullptr;
  }

  // Map nodes stay where they are, so CLI11 can keep references to the values.
  std::string& text_target(std::string_view key) { return texts_[key]; }
  bool& flag_target(std::string_view key) { return flags_[key]; }
  void bind(std::string_view key, CLI::Option* option) { options_[key] = option; }
  std::vector<std::unique_ptr<BoundCommand>>& subcommands() { return subcommands_; }
  const std::vector<std::unique_ptr<BoundCommand>>& subcommands() const { return subcommands_; }

 private:
  const CommandRecord& record_;
  CLI::App* app_;
  // The keys are views, so the text of each record's key must stay alive as long as these maps.
  std::map<std::string_view, std::string> texts_;
  std::map<std::string_view, bool> flags_;
  std::map<std::string_view, CLI::Option*> options_;
  // Held by pointer so that a bound command, and the values CLI11 refers to inside it, stay in
  // place when the vector grows.
  std::vector<std::unique_ptr<BoundCommand>> subcommands_;
};

// The parsed subcommands of `app` each also hold options; the bound commands find them after parsing.
struct Tree {
  // The tree is filled in place and passed by reference: CLI11 refers to the strings and flags
  // held here, and the raw command pointers below point into `app`.
  CLI::App app{"Veltane Installer", program_name};
  std::shared_ptr<HelpFormatter> formatter = std::make_shared<HelpFormatter>();
  std::vector<std::unique_ptr<BoundCommand>> commands;
  CLI::App* help = nullptr;
  CLI::App* completions = nullptr;
  std::vector<std::string> help_names;
  std::string completions_shell;
  // What the values of options are, for the completion scripts; options not named take free text.
  std::map<const CLI::Option*, std::pair<OptionDescription::Value, std::vector<std::string>>> value_kinds;
};

// {"a", "b"} gives "a, b"; an empty list gives an empty string, without a separator.
std::string joined(const std::vector<std::string_view>& words) {
  std::string text;
  for (const auto word : words) text += (text.empty() ? "" : ", ") + std::string(word);
  return text;
}

// Registers one option with CLI11 and binds it under its record key. Flags are finished early,
// since they have no default text, choices or value name.
void add_option(Tree& tree, BoundCommand& bound, const OptionRecord& record,
                const install::DefaultDirectories& defaults) {
  CLI::App& command = *bound.app();
  const std::string names(record.names);
  const std::string help(record.help);
  if (record.kind == OptionKind::Flag) {
    // Turning off the override makes a spelling such as `--flag=false` an error, so a flag can
    // only be switched on. Writing it twice is an error as well.
    bound.bind(record.key, command.add_flag(names, bound.flag_target(record.key), help)
                               ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
                               ->disable_flag_override());
    return;
  }
  // The default goes into the target before registration, so it is what remains when the option is
  // not written. A default folder from the caller takes precedence over the record's fixed text.
  std::string& target = bound.text_target(record.key);
  target =
      record.default_folder != nullptr ? defaults.*record.default_folder : std::string(record.default_value);
  CLI::Option* option = command.add_option(names, target, help)->type_name(std::string(record.value_name));
  // This only sets the default that help displays; the target already holds the value. An empty
  // default is not shown.
  if (!target.empty()) option->default_str(target);
  if (record.required) option->required();
  std::vector<std::string> choices(record.choices.begin(), record.choices.end());
  switch (record.kind) {
    case OptionKind::Boolean:
      // A boolean is handled as a choice between two words, so it shares the check, the help text
      // and the completions below.
      choices = {"true", "false"};
      [[fallthrough]];
    case OptionKind::Choice:
      // With `ignore_case`, "TRUE" passes for "true" but stays "TRUE", so code that reads the
      // value must ignore case too.
      option->check(one_of(choices, record.ignore_case ? LetterCase::Ignored : LetterCase::Exact));
      tree.formatter->possible_values(option, CLI::detail::join(choices, ", "));
      tree.value_kinds[option] = {OptionDescription::Value::Choice, choices};
      break;
    case OptionKind::Directory:
      tree.value_kinds[option] = {OptionDescription::Value::Directory, {}};
      break;
    case OptionKind::File:
      tree.value_kinds[option] = {OptionDescription::Value::File, {}};
      break;
    case OptionKind::Generation:
      // No entry in `value_kinds`, so completions treat a generation as free text.
      option->check(generation_check());
      break;
    case OptionKind::Flag:
    case OptionKind::Text:
      break;
  }
  // `given` looks value options up here and would throw for one left unbound.
  bound.bind(record.key, option);
}

// Adds a command, its options and, by recursion, its subcommands. `into` receives the bound
// command, so the bound tree has the same nesting as the CLI11 tree.
void add_command(Tree& tree, CLI::App& parent, const CommandRecord& record,
                 const install::DefaultDirectories& defaults,
                 std::vector<std::unique_ptr<BoundCommand>>& into) {
  CLI::App* app = parent.add_subcommand(std::string(record.name), std::string(record.help));
  for (const auto alias : record.aliases) {
    // Aliases that begin with a hyphen are left to the pre-pass, which replaces them with the
    // canonical name before CLI11 sees the line. They still reach the help through `joined` below.
    if (!alias.starts_with('-')) app->alias(std::string(alias));
  }
  auto& bound = *into.emplace_back(std::make_unique<BoundCommand>(record, app));
  for (const auto& option : record.options) add_option(tree, bound, option, defaults);
  for (const auto& subcommand : record.subcommands)
    add_command(tree, *app, subcommand, defaults, bound.subcommands());
  // At most one subcommand per level, which lets `innermost` follow a single path. Zero is
  // accepted, so the parent can be written alone.
  if (!record.subcommands.empty()) app->require_subcommand(0, 1);
  if (!record.flag_form.empty() || !record.aliases.empty()) {
    tree.formatter->subcommand_names(app, std::string(record.flag_form), joined(record.aliases));
  }
}

void build_tree(Tree& tree, const install::DefaultDirectories& defaults) {
  CLI::App& app = tree.app;
  // The formatter and the help flag must be set before the first `add_subcommand`, because CLI11
  // copies them from the parent when it creates a subcommand.
  app.formatter(tree.formatter);
  app.set_help_flag("-h,--help", "Print help");
  // Hidden: every help page at once, which the manual page is made from.
  app.set_help_all_flag("--help-all", "Print the help of every subcommand")->group("");
  app.set_version_flag("-V,--version", std::string(version_text), "Print version");
  // Copied into every subcommand created below: a repeated option is a usage error.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);

  for (const auto& record : command_records()) add_command(tree, app, record, defaults, tree.commands);

  tree.help = app.add_subcommand("help", "Print this message or the help of the given subcommand(s)");
  // A list, so that `help server run` collects {"server", "run"} and can descend more than one
  // level.
  tree.help->add_option("SUBCOMMAND", tree.help_names, "The subcommand whose help to print");

  // Hidden: what the package installs is made with it at build time.
  tree.completions = app.add_subcommand("completions", "Print the completion script for a shell")->group("");
  tree.completions->add_option("SHELL", tree.completions_shell, "bash, zsh or fish")
      ->required()
      ->check(one_of({"bash", "zsh", "fish"}, LetterCase::Exact));

  // Set last: subcommands copy both from their parent when they are created.
  app.require_subcommand(0, 1);
  app.footer("Additional arguments are available for subcommands. See their help pages for details.");
}

// At most one command is parsed; none leaves the empty installation request.
CommandLine to_command_line(const Tree& tree) {
  // The help and completions subcommands are not in this list. The caller must deal with them
  // first, or they would end up as the empty installation request.
  for (const auto& bound : tree.commands) {
    if (bound->app()->parsed()) return bound->record().handle(*bound);
  }
  return install::InstallRequest{};
}

// The command reached so far, with its full name for the usage line: "veltane-installer server run".
std::pair<const CLI::App*, std::string> innermost(const CLI::App& app) {
  const CLI::App* current = &app;
  std::string name = program_name;
  // Without a filter, `get_subcommands` returns the parsed subcommands, so this also works after a
  // parse that failed partway: it stops at the last command CLI11 entered.
  while (!current->get_subcommands().empty()) {
    current = current->get_subcommands().front();
    name += " " + current->get_name();
  }
  return {current, name};
}

std::pair<const CLI::App*, std::string> find_command(const CLI::App& app,
                                                     const std::vector<std::string>& path) {
  const CLI::App* current = &app;
  std::string name = program_name;
  for (const auto& word : path) {
    // With a filter, CLI11 searches the declared subcommands, so this works before anything has
    // been parsed. An unknown word ends the search at the deepest match: {"server", "other"} gives
    // `server`.
    const auto subcommands =
        current->get_subcommands([&word](const CLI::App* sub) { return sub->check_name(word); });
    if (subcommands.empty()) break;
    current = subcommands.front();
    name += " " + current->get_name();
  }
  return {current, name};
}

// The line after the error that says what to do instead, when there is something to say.
int usage_error(const Tree& tree, const std::pair<const CLI::App*, std::string>& command,
                const std::string& message, std::ostream& err, const std::string& tip = {}) {
  // Returns the status so that callers can hand it straight on as their result.
  err << "error: " << message << "\n\n";
  if (!tip.empty()) err << "  tip: " << tip << "\n\n";
  err << tree.formatter->make_usage(command.first, command.second)
      << "\nFor more information, try '--help'.\n";
  return usage_error_status;
}

// The built-in help subcommand: the help page of the named (sub)subcommand, on standard output.
int print_named_help(const Tree& tree, const std::vector<std::string>& names, std::ostream& out,
                     std::ostream& err) {
  // Unlike `find_command`, an unknown word is an error here, shown with the usage of the command
  // reached so far. No names at all gives the top page.
  const CLI::App* current = &tree.app;
  std::string name = program_name;
  for (const auto& word : names) {
    const auto subcommands =
        current->get_subcommands([&word](const CLI::App* sub) { return sub->check_name(word); });
    if (subcommands.empty()) {
      std::string tip;
      // Only names at the level reached are candidates; without a close one the tip stays empty
      // and is not printed.
      if (const auto closest = closest_name(word, subcommand_names(current)))
        tip = "did you mean '" + *closest + "'?";
      return usage_error(tree, {current, name}, "unrecognized subcommand '" + word + "'", err, tip);
    }
    current = subcommands.front();
    name += " " + current->get_name();
  }
  out << tree.formatter->make_help(current, name, CLI::AppFormatMode::Normal);
  return 0;
}

// The top help page, then every subcommand's under a "veltane-installer server run:" heading, indented:
// the layout help2man turns into one subsection per subcommand of the manual page.
void print_all_help(const Tree& tree, std::ostream& out) {
  out << tree.formatter->make_help(&tree.app, program_name, CLI::AppFormatMode::Normal);
  // A `std::function` rather than a plain lambda, because the body calls itself for nested
  // subcommands.
  std::function<void(const CLI::App*, const std::string&)> visit = [&](const CLI::App* command,
                                                                       const std::string& name) {
    // Skips hidden commands, which have an empty group, and the built-in help command.
    for (const CLI::App* subcommand : command->get_subcommands(
             [&tree](const CLI::App* sub) { return !sub->get_group().empty() && sub != tree.help; })) {
      const std::string full_name = name + " " + subcommand->get_name();
      out << "\n" << full_name << ":\n";
      std::stringstream page(tree.formatter->make_help(subcommand, full_name, CLI::AppFormatMode::Normal));
      // The description line stands apart from the usage line; the heading already says these are options.
      std::string line;
      if (std::getline(page, line)) out << "  " << line << "\n\n";
      while (std::getline(page, line)) {
        // Blank lines are written without the indent, so they carry no trailing spaces.
        if (line != "Options:") out << (line.empty() ? "" : "  ") << line << "\n";
      }
      visit(subcommand, full_name);
    }
  };
  visit(&tree.app, program_name);
}

OptionDescription describe_option(const Tree& tree, const CLI::Option* option) {
  OptionDescription description;
  for (const auto& name : option->get_snames()) description.names.push_back("-" + name);
  for (const auto& name : option->get_lnames()) description.names.push_back("--" + name);
  // Each visible name contributes its hidden spellings: "--gen" adds "--generation".
  for (const auto& name : description.names) {
    for (auto& other : other_spellings(name)) description.hidden_names.push_back(std::move(other));
  }
  description.help = option->get_description();
  description.value_name = option->get_type_name();
  if (const auto found = tree.value_kinds.find(option); found != tree.value_kinds.end()) {
    description.value = found->second.first;
    description.choices = found->second.second;
  } else {
    // Without an entry in `value_kinds`, an empty value name is what marks a flag, so a free-text
    // option needs a value name in its record to be completed as one.
    description.value =
        description.value_name.empty() ? OptionDescription::Value::None : OptionDescription::Value::Text;
  }
  return description;
}

CommandDescription describe_command(const Tree& tree, const CLI::App* command) {
  CommandDescription description;
  description.name = command == &tree.app ? program_name : command->get_name();
  description.aliases = command->get_aliases();
  description.help = command->get_description();
  description.flag_forms = tree.formatter->visible_flag_forms(command);
  if (command != &tree.app) {
    for (auto& other : other_spellings(command->get_name())) {
      // `other_spellings` also returns the visible flag forms. Removing them here keeps a spelling
      // from being both offered and listed as hidden.
      if (std::find(description.flag_forms.begin(), description.flag_forms.end(), other) ==
          description.flag_forms.end()) {
        description.hidden_names.push_back(std::move(other));
      }
    }
  }
  for (const CLI::Option* option : command->get_options()) {
    // Hidden options (no group) stay out of the completions as they stay out of help.
    if (!option->get_positional() && !option->get_group().empty()) {
      description.options.push_back(describe_option(tree, option));
    }
  }
  // Nameless entries are skipped because CLI11 keeps option groups as subcommands without a name.
  for (const CLI::App* subcommand : command->get_subcommands(
           [](const CLI::App* sub) { return !sub->get_group().empty() && !sub->get_name().empty(); })) {
    description.subcommands.push_back(describe_command(tree, subcommand));
  }
  return description;
}

}  // namespace

// An empty `command_line` in the result means that everything has been printed and only
// `exit_status` is left to return.
ParseResult parse_command_line(std::vector<std::string> arguments,
                               const install::DefaultDirectories& defaults, std::ostream& out,
                               std::ostream& err, std::size_t help_width) {
  Tree tree;
  build_tree(tree, defaults);
  tree.formatter->width(help_width);

  if (arguments.empty()) {
    err << tree.formatter->make_help(&tree.app, program_name, CLI::AppFormatMode::Normal);
    return ParseResult{std::nullopt, usage_error_status};
  }

  // Must come before the rewrite, which throws when a value option is followed by a hyphenated
  // word: `-d --help` prints help instead of that error.
  if (const auto path = help_request(arguments)) {
    const auto [command, name] = find_command(tree.app, *path);
    out << tree.formatter->make_help(command, name, CLI::AppFormatMode::Normal);
    return ParseResult{std::nullopt, 0};
  }

  try {
    arguments = rewrite_arguments(std::move(arguments));
  } catch (const ArgumentError& error) {
    // Nothing has been parsed yet, so the command for the usage line comes from the path in the
    // error, not from `innermost`.
    return ParseResult{std::nullopt,
                       usage_error(tree, find_command(tree.app, error.command_path()), error.what(), err)};
  }

  // CLI11 takes the arguments last-first.
  std::reverse(arguments.begin(), arguments.end());
  try {
    // The help and version exceptions derive from `CLI::ParseError`, so their handlers must stay
    // ahead of the general one, or such requests would be reported as usage errors.
    tree.app.parse(arguments);
  } catch (const CLI::CallForHelp&) {
    out << tree.app.help();
    return ParseResult{std::nullopt, 0};
  } catch (const CLI::CallForAllHelp&) {
    print_all_help(tree, out);
    return ParseResult{std::nullopt, 0};
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << "\n";
    return ParseResult{std::nullopt, 0};
  } catch (const CLI::ParseError& error) {
    const auto command = innermost(tree.app);
    return ParseResult{std::nullopt, usage_error(tree, command, error.what(), err,
                                                 tip_for(tree.app, *tree.formatter, command.first, error))};
  }

  if (tree.completions->parsed()) {
    // The description starts at the root, so the script covers the whole visible tree.
    out << completion_script(tree.completions_shell, describe_command(tree, &tree.app));
    return ParseResult{std::nullopt, 0};
  }
  // The first name was already mapped to its canonical spelling by the pre-pass.
  if (tree.help->parsed())
    return ParseResult{std::nullopt, print_named_help(tree, tree.help_names, out, err)};
  return ParseResult{to_command_line(tree), 0};
}

}  // namespace veltane::cli
