// The command tree on CLI11. This is the only file that includes CLI11, which compiles slowly.
#include "ui/command_tree.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

#include "os/file.hpp"
#include "ui/argument_rewrite.hpp"
#include "ui/command_description.hpp"
#include "ui/completions.hpp"
#include "ui/suggestion.hpp"

namespace veltane::ui {
namespace {

// Turns a raw argument list into a CommandLine, or into printed text and an exit status.
// parse_command_line drives it: build_tree defines the commands and ties their options to the
// string and bool fields of a Bindings, then the list is checked for a help request, rewritten,
// and parsed. Only after a successful parse does to_command_line turn those fields into typed
// values. Every help page, usage line and tip goes through one shared HelpFormatter, which also
// holds notes about options and subcommands that the parser itself doesn't know. The same tree is
// walked once more to describe the commands for shell completion.
constexpr const char* program_name = "veltane-installer";
// The two literals are joined by the compiler, so VELTANE_VERSION has to be defined as a quoted
// string.
constexpr const char* version_text = "veltane-installer " VELTANE_VERSION;

// The words of a help text, where a bracketed note ("[default: /home/u/.minecraft]") counts as one word so
// that a wrapped line never splits it.
std::vector<std::string> help_words(const std::string& text) {
  std::vector<std::string> words;
  std::stringstream input(text);
  for (std::string word; input >> word;) {
    // A word that opens a bracket keeps absorbing the following ones until it ends in "]". So
    // "[possible", "values:", "true,", "false]" become the single word "[possible values: true,
    // false]". A bracket that is never closed would swallow the rest of the text.
    if (!words.empty() && words.back().starts_with('[') && !words.back().ends_with(']')) {
      words.back() += " " + word;
    } else {
      words.push_back(word);
    }
  }
  return words;
}

// Help pages in the usual "-d, --dir <DIR>  text [default: …] [possible values: …]" layout.
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(38); }  // fits "-m, --minecraft-version <VERSION>" and two spaces

  // Descriptions wrap to this many columns.
  void width(std::size_t columns) { width_ = columns; }

  // "  name   description", the description wrapped at spaces to the width and its continuation lines
  // indented to the description column. A name too long for its column, or a terminal too narrow for
  // two columns, puts the description on the lines below the name, indented less.
  std::string entry(const std::string& name, const std::string& description) const {
    constexpr std::size_t narrow_indent = 10;
    constexpr std::size_t least_room = 40;
    // With the name column at 38, two columns need a width of at least 38 + 40 = 78. At 80 the
    // description starts in column 38 and has 42 columns; at 77 it moves below the name, indented
    // by 10.
    const bool two_columns = width_ >= get_column_width() + least_room;
    const std::size_t column = two_columns ? get_column_width() : narrow_indent;
    std::string out = "  " + name;
    if (description.empty()) return out + "\n";
    // The extra 1 guarantees a space between name and description. With a column of 38, an
    // indented name of 37 characters still shares the line, and one of 38 pushes its description
    // down.
    if (!two_columns || out.size() + 1 > column) {
      out += "\n" + std::string(column, ' ');
    } else {
      out.append(column - out.size(), ' ');
    }
    // Both numbers are unsigned, so a width of 8 minus an indent of 10 would wrap round to a huge
    // room and switch wrapping off. A room of 1 puts each word on its own line instead.
    const std::size_t room = width_ > column ? width_ - column : 1;
    std::size_t line = 0;
    for (const std::string& word : help_words(description)) {
      // The test on line > 0 lets a word longer than the whole room stand at the start of a line
      // and stick out, rather than leave an empty line before it. Lengths are bytes, so text
      // outside ASCII wraps a little early.
      if (line > 0 && line + 1 + word.size() > room) {
        out += "\n" + std::string(column, ' ');
        line = 0;
      } else if (line > 0) {
        out += ' ';
        ++line;
      }
      out += word;
      line += word.size();
    }
    return out + "\n";
  }

  // Replaces CLI11's own column layout, so options and subcommands are both laid out by entry and
  // line up on the page.
  std::string make_option(const CLI::Option* option, bool is_positional) const override {
    return entry(make_option_name(option, is_positional) + make_option_opts(option),
                 make_option_desc(option));
  }

  // Keyed by the option's address, which stays the same while the app that owns the option lives.
  // An option never registered here simply gets no note.
  void possible_values(const CLI::Option* option, std::string values) {
    possible_values_[option] = std::move(values);
  }
  // The aliases come as one comma-separated string because the help page prints them that way;
  // visible_flag_forms splits them again. Nothing here teaches the parser a spelling: flag forms
  // work only through the table used by canonical_subcommand, so the two must agree.
  void subcommand_names(const CLI::App* subcommand, std::string flag_form, std::string aliases) {
    subcommand_names_[subcommand] = {std::move(flag_form), std::move(aliases)};
  }

  // The flag forms shown on the help page ("--client"; "--prism" among the aliases).
  std::vector<std::string> visible_flag_forms(const CLI::App* subcommand) const {
    std::vector<std::string> forms;
    const auto found = subcommand_names_.find(subcommand);
    // A subcommand without registered names, such as "help", has no flag forms, and neither has
    // the program itself.
    if (found == subcommand_names_.end()) return forms;
    if (!found->second.first.empty()) forms.push_back(found->second.first);
    std::stringstream aliases(found->second.second);
    // For "mmc" the flag form "--mmc" comes first, then "prism, --prism" is split at the comma and
    // its leading space removed. "prism" is dropped because it is a plain name, which leaves
    // "--mmc" and "--prism".
    for (std::string alias; std::getline(aliases, alias, ',');) {
      alias.erase(0, alias.find_first_not_of(' '));
      if (alias.starts_with("--")) forms.push_back(alias);
    }
    return forms;
  }

  std::string make_option_name(const CLI::Option* option, bool is_positional) const override {
    if (is_positional) return CLI::Formatter::make_option_name(option, is_positional);
    std::string name;
    for (const auto& short_name : option->get_snames()) name += "-" + short_name + ", ";
    // Four spaces stand in for "-d, ", so long names line up whether or not an option has a short
    // one.
    if (name.empty()) name = "    ";
    // Long names are joined without a separator, so this relies on an option having just one, as
    // those in build_tree do. A second spelling belongs in the pre-pass table instead.
    for (const auto& long_name : option->get_lnames()) name += "--" + long_name;
    return name;
  }

  std::string make_option_opts(const CLI::Option* option) const override {
    // Flags have no value name.
    return option->get_type_name().empty() ? std::string() : " <" + option->get_type_name() + ">";
  }

  std::string make_option_desc(const CLI::Option* option) const override {
    std::string text = option->get_description();
    // The notes are written in brackets so that help_words keeps each in one piece when the line
    // wraps. An option whose default string is empty, such as --gen, shows no default.
    if (!option->get_default_str().empty()) text += " [default: " + option->get_default_str() + "]";
    if (const auto found = possible_values_.find(option); found != possible_values_.end()) {
      text += " [possible values: " + found->second + "]";
    }
    return text;
  }

  // For "mmc" this appends "[flag: --mmc] [aliases: prism, --prism]" to the description.
  std::string make_subcommand(const CLI::App* subcommand) const override {
    std::string text = subcommand->get_description();
    if (const auto found = subcommand_names_.find(subcommand); found != subcommand_names_.end()) {
      if (!found->second.first.empty()) text += " [flag: " + found->second.first + "]";
      if (!found->second.second.empty()) text += " [aliases: " + found->second.second + "]";
    }
    return entry(subcommand->get_name(), text);
  }

  // Required options are spelled out, since the option list itself doesn't mark them. For "client"
  // the result is "Usage: veltane-installer client [OPTIONS] --minecraft-version <VERSION>".
  std::string make_usage(const CLI::App* app, std::string name) const override {
    std::string usage = get_label("Usage") + ": " + name;
    const auto options = app->get_options([](const CLI::Option* option) { return option->nonpositional(); });
    if (!options.empty()) usage += " [OPTIONS]";
    for (const CLI::Option* option : options) {
      // Taking the front of the long names presumes that a required option has one; a required
      // option with only a short name would read from an empty list.
      if (option->get_required()) usage += " --" + option->get_lnames().front() + make_option_opts(option);
    }
    for (const CLI::Option* option :
         app->get_options([](const CLI::Option* candidate) { return candidate->get_positional(); })) {
      usage += " [" + option->get_name(true, false) + "]...";
    }
    // CLI11 keeps option groups as subcommands without a name, and those are not commands a user
    // could type.
    if (!app->get_subcommands([](const CLI::App* sub) { return !sub->get_name().empty(); }).empty()) {
      usage += " [COMMAND]";
    }
    return usage + "\n";
  }

 private:
  std::size_t width_ = 80;
  std::map<const CLI::Option*, std::string> possible_values_;
  // The first string is the flag form and the second the comma-separated aliases; either may be
  // empty.
  std::map<const CLI::App*, std::pair<std::string, std::string>> subcommand_names_;
};

// Ignored lets "Quilt" pass where "quilt" is listed. The boolean options need Exact, because
// to_command_line compares them with "true" and would take an admitted "True" for false.
enum class LetterCase { Exact, Ignored };

bool equal_text(const std::string& left, const std::string& right, LetterCase letter_case) {
  if (letter_case == LetterCase::Exact) return left == right;
  // Passing both end iterators makes texts of different length unequal, so "fab" doesn't match
  // "fabric". The casts are needed because std::tolower is undefined for negative char values,
  // which bytes outside ASCII can have.
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// A check (not a transform): the value stays as the user wrote it.
CLI::Validator one_of(std::vector<std::string> values, LetterCase letter_case) {
  // An empty result from the function means the value is accepted; other text becomes the error
  // message. The description is left empty because CLI11 appends it to the option's type name, and
  // it would then show up inside the "<VALUE>" of the help page.
  return CLI::Validator(
      [values, letter_case](std::string& value) -> std::string {
        for (const auto& allowed : values) {
          if (equal_text(value, allowed, letter_case)) return {};
        }
        return "invalid value '" + value + "' [possible values: " + CLI::detail::join(values, ", ") + "]";
      },
      "");
}

// Accepts decimal digits over the whole text and nothing else. "12" gives 12 and "007" gives 7,
// while "", "+1", "-1", "1x" and "4294967296" give no value.
std::optional<std::uint32_t> parse_generation(const std::string& text) {
  std::uint32_t value = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first character it can't use, so the end must be compared to
  // catch "1x". The error covers numbers too large for 32 bits.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Uses the same function as the later conversion, so a generation that passed this check can't
// turn into an empty optional in to_options or to_command_line.
CLI::Validator generation_check() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        if (parse_generation(value)) return {};
        return "invalid value '" + value + "': expected an integer from 0 to 4294967295";
      },
      "");
}

// Values as the parser fills them; converted into a CommandLine after a successful parse.
struct InstallBinding {
  // Null until add_arguments has run, and to_options dereferences it, so a binding can be
  // converted only after its options were added.
  CLI::Option* gen_option = nullptr;
  std::string gen;
  std::string minecraft_version;
  // This and the loader version below are the values used when the option is absent. The
  // default_str calls in add_loader_type and add_arguments only set the text on the help page, so
  // a changed default must be changed in both places.
  std::string loader_type = "fabric";
  std::string loader_version = "latest";
  bool exclude_wendle = false;

  install::InstallOptions to_options() const {
    install::InstallOptions options;
    // The count tells whether the option was written at all; without it, the generation stays
    // unset instead of being parsed from an empty string.
    if (gen_option->count() > 0) options.gen = parse_generation(gen);
    options.minecraft_version = minecraft_version;
    options.loader_type = loader_type;
    options.loader_version = loader_version;
    options.exclude_wendle = exclude_wendle;
    return options;
  }
};

// CLI11 keeps references to these fields and writes to them during the parse, so the object must
// stay where it is until then. Each installing subcommand has its own set, so a value given to one
// can't leak into another.
struct Bindings {
  std::string client_dir;
  // Kept as text because the option takes the word "true" or "false" as its value. add_boolean
  // also shows this initial text as the default.
  std::string client_generate_profile = "true";
  InstallBinding client;

  std::string mmc_dir;
  std::string mmc_generate_zip = "true";
  std::string mmc_copy_profile_path = "false";
  InstallBinding mmc;

  std::string server_dir;
  bool server_download_minecraft = false;
  // Needed to tell "--args=", which passes an empty value, from no --args at all; the string is
  // empty in both cases.
  CLI::Option* run_args_option = nullptr;
  std::string run_args;
  CLI::Option* run_java_option = nullptr;
  std::string run_java;
  InstallBinding server;

  CLI::Option* game_versions_gen_option = nullptr;
  std::string game_versions_gen;
  bool show_snapshots = false;
  bool show_historical = false;
  bool game_versions_json = false;

  bool show_betas = false;
  std::string loader_versions_type = "fabric";
  CLI::Option* loader_versions_gen_option = nullptr;
  std::string loader_versions_gen;
  bool loader_versions_json = false;

  bool intermediary_generations_json = false;

  std::vector<std::string> help_names;
  std::string completions_shell;
};

// The parsed subcommands of `app` each also hold options; these pointers find them after parsing.
struct Tree {
  // Owns all the subcommands and options, so the pointers below, and those used as map keys, are
  // valid only as long as this object.
  CLI::App app{"Veltane Installer", program_name};
  // Shared with the app, but kept here under its own type, because the code also calls members
  // that CLI::Formatter doesn't have.
  std::shared_ptr<HelpFormatter> formatter = std::make_shared<HelpFormatter>();
  CLI::App* client = nullptr;
  CLI::App* mmc = nullptr;
  CLI::App* server = nullptr;
  CLI::App* run = nullptr;
  CLI::App* game_versions = nullptr;
  CLI::App* loader_versions = nullptr;
  CLI::App* intermediary_generations = nullptr;
  CLI::App* help = nullptr;
  CLI::App* completions = nullptr;
  // What the values of options are, for the completion scripts; options not named take free text.
  std::map<const CLI::Option*, std::pair<OptionDescription::Value, std::vector<std::string>>> value_kinds;
};

// Being present is what switches a flag on: writing it twice is a usage error, and so is giving it
// a value, as in "--json=false".
CLI::Option* add_flag(CLI::App& command, const std::string& names, bool& target, const std::string& help) {
  return command.add_flag(names, target, help)
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
      ->disable_flag_override();
}

// The target must already hold its default when this is called, since that text is read here for
// the help page.
CLI::Option* add_boolean(Tree& tree, CLI::App& command, const std::string& names, std::string& target,
                         const std::string& help) {
  auto* option = command.add_option(names, target, help)
                     ->type_name("VALUE")
                     ->default_str(target)
                     ->check(one_of({"true", "false"}, LetterCase::Exact));
  // The choices are recorded twice on purpose: here for the help page, and in value_kinds for the
  // completion scripts. The check above is what enforces them, so all three lists must match.
  tree.formatter->possible_values(option, "true, false");
  tree.value_kinds[option] = {OptionDescription::Value::Choice, {"true", "false"}};
  return option;
}

// Letter case is ignored in the check but not normalized, so "Quilt" is passed on as "Quilt" and
// whoever reads the loader type has to allow for that.
CLI::Option* add_loader_type(Tree& tree, CLI::App& command, std::string& target) {
  auto* option = command.add_option("--loader-type", target, "Loader type to use")
                     ->type_name("TYPE")
                     ->default_str("fabric")
                     ->check(one_of({"fabric", "quilt"}, LetterCase::Ignored));
  tree.formatter->possible_values(option, "fabric, quilt");
  tree.value_kinds[option] = {OptionDescription::Value::Choice, {"fabric", "quilt"}};
  return option;
}

// No default is shown, because leaving the option out is a case of its own. Callers keep the
// returned pointer to ask for its count later.
CLI::Option* add_gen_argument(CLI::App& command, std::string& target) {
  return command.add_option("--gen", target, "The Intermediary Generation (Brisel)")
      ->type_name("GENERATION")
      ->check(generation_check());
}

// Shared by client, mmc and server, each with its own binding. The order of the calls here is the
// order of the options on the help page.
void add_arguments(Tree& tree, CLI::App& command, InstallBinding& binding) {
  binding.gen_option = add_gen_argument(command, binding.gen);
  command.add_option("-m,--minecraft-version", binding.minecraft_version, "Minecraft version to use")
      ->type_name("VERSION")
      ->required();
  add_loader_type(tree, command, binding.loader_type);
  command.add_option("--loader-version", binding.loader_version, "Loader version to use")
      ->type_name("VERSION")
      ->default_str("latest");
  add_flag(command, "--exclude-wendle", binding.exclude_wendle,
           "Do not include Wendle (Cross-Intermediary Remapper)");
}

// Added after the listing's own options, so that the help pages keep their order.
CLI::Option* add_json_flag(CLI::App& command, bool& target) {
  return add_flag(command, "--json", target, "Print one JSON document instead of text lines");
}

CLI::Option* add_dir(Tree& tree, CLI::App& command, std::string& target, const std::string& help) {
  // The current content of target becomes the displayed default, so the default folder must be
  // assigned before this call.
  auto* option = command.add_option("-d,--dir", target, help)->type_name("DIR")->default_str(target);
  tree.value_kinds[option] = {OptionDescription::Value::Directory, {}};
  return option;
}

void build_tree(Tree& tree, Bindings& values, const DefaultDirectories& defaults) {
  CLI::App& app = tree.app;
  // Set before the first add_subcommand, because a subcommand takes over the formatter and the
  // help flags of its parent at the moment it is created.
  app.formatter(tree.formatter);
  app.set_help_flag("-h,--help", "Print help");
  // Hidden: every help page at once, which the manual page is made from.
  app.set_help_all_flag("--help-all", "Print the help of every subcommand")->group("");
  app.set_version_flag("-V,--version", std::string(version_text), "Print version");
  // Copied into every subcommand created below: a repeated option is a usage error.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);

  tree.client = app.add_subcommand("client", "Client installation for the official launcher");
  // Assigned before add_dir, which reads it for the "[default: …]" note; the same holds for mmc
  // and server below.
  values.client_dir = defaults.client;
  add_dir(tree, *tree.client, values.client_dir, "Installation directory");
  add_boolean(tree, *tree.client, "-p,--generate-profile", values.client_generate_profile,
              "Whether to generate a launch profile");
  add_arguments(tree, *tree.client, values.client);
  tree.formatter->subcommand_names(tree.client, "--client", "");

  // "prism" is a real alias, so the parser and the lookups through check_name accept it. "--prism"
  // is not: the pre-pass turns it into "mmc" before parsing.
  tree.mmc = app.add_subcommand("mmc", "Generate an instance for MultiMC/PrismLauncher")->alias("prism");
  values.mmc_dir = defaults.mmc;
  add_dir(tree, *tree.mmc, values.mmc_dir, "Output directory");
  add_boolean(tree, *tree.mmc, "-z,--generate-zip", values.mmc_generate_zip,
              "Whether to generate an instance zip instead of installing an instance into the directory");
  add_boolean(tree, *tree.mmc, "-c,--copy-profile-path", values.mmc_copy_profile_path,
              "Whether to copy the path of the generated profile to the clipboard");
  add_arguments(tree, *tree.mmc, values.mmc);
  tree.formatter->subcommand_names(tree.mmc, "--mmc", "prism, --prism");

  tree.server = app.add_subcommand("server", "Server installation");
  values.server_dir = defaults.server;
  add_dir(tree, *tree.server, values.server_dir, "Installation directory");
  add_flag(*tree.server, "--download-minecraft", values.server_download_minecraft,
           "Whether to download the minecraft server jar");
  tree.run = tree.server->add_subcommand("run", "Install and run the server");
  values.run_args_option = tree.run
                               ->add_option("--args", values.run_args,
                                            "Java arguments to pass to the server (before the server jar)")
                               ->type_name("ARGS");
  values.run_java_option =
      tree.run->add_option("--java", values.run_java, "The java binary to use to run the server")
          ->type_name("PATH");
  tree.value_kinds[values.run_java_option] = {OptionDescription::Value::File, {}};
  // The common options stay on server, so they are written before "run".
  add_arguments(tree, *tree.server, values.server);
  // "server" alone installs, and "server run" installs and starts, so the nested command is
  // optional.
  tree.server->require_subcommand(0, 1);
  tree.formatter->subcommand_names(tree.server, "--server", "");

  tree.game_versions = app.add_subcommand("game-versions", "List supported game versions.");
  values.game_versions_gen_option = add_gen_argument(*tree.game_versions, values.game_versions_gen);
  add_flag(*tree.game_versions, "-s,--show-snapshots", values.show_snapshots, "Include snapshot versions");
  add_flag(*tree.game_versions, "--show-historical", values.show_historical, "Include historical versions");
  add_json_flag(*tree.game_versions, values.game_versions_json);
  tree.formatter->subcommand_names(tree.game_versions, "--list-game-versions", "");

  tree.loader_versions = app.add_subcommand("loader-versions", "List available loader versions.");
  add_flag(*tree.loader_versions, "-b,--show-betas", values.show_betas, "Include beta versions");
  add_loader_type(tree, *tree.loader_versions, values.loader_versions_type);
  values.loader_versions_gen_option = add_gen_argument(*tree.loader_versions, values.loader_versions_gen);
  add_json_flag(*tree.loader_versions, values.loader_versions_json);
  tree.formatter->subcommand_names(tree.loader_versions, "--list-loader-versions", "");

  tree.intermediary_generations = app.add_subcommand(
      "intermediary-generations", "List the latest & stable intermediary (Brisel) generations");
  add_json_flag(*tree.intermediary_generations, values.intermediary_generations_json);
  tree.formatter->subcommand_names(tree.intermediary_generations, "--intermediary-generations", "");

  tree.help = app.add_subcommand("help", "Print this message or the help of the given subcommand(s)");
  // Bound to a vector so that it takes several words: "help server run" names a nested subcommand.
  tree.help->add_option("SUBCOMMAND", values.help_names, "The subcommand whose help to print");

  // Hidden: what the package installs is made with it at build time.
  tree.completions = app.add_subcommand("completions", "Print the completion script for a shell")->group("");
  tree.completions->add_option("SHELL", values.completions_shell, "bash, zsh or fish")
      ->required()
      ->check(one_of({"bash", "zsh", "fish"}, LetterCase::Exact));

  // Set last: subcommands copy both from their parent when they are created.
  app.require_subcommand(0, 1);
  app.footer("Additional arguments are available for subcommands. See their help pages for details.");
}

// Must follow a successful parse, as it relies on the checks having passed. The app allows one
// subcommand at most, so no more than one of these blocks fills its field; "help" and
// "completions" have none and are handled by the caller.
CommandLine to_command_line(const Tree& tree, const Bindings& values) {
  CommandLine command_line;
  if (tree.client->parsed()) {
    command_line.client =
        install::ClientCommand{os::path_from_utf8(values.client_dir),
                               values.client_generate_profile == "true", values.client.to_options()};
  }
  if (tree.mmc->parsed()) {
    command_line.mmc =
        install::MmcCommand{os::path_from_utf8(values.mmc_dir), values.mmc_generate_zip == "true",
                            values.mmc_copy_profile_path == "true", values.mmc.to_options()};
  }
  if (tree.server->parsed()) {
    // The run part starts empty and is filled only when "run" was given. The installation options
    // come from the server binding either way.
    install::ServerCommand server{os::path_from_utf8(values.server_dir), values.server_download_minecraft,
                                  std::nullopt, values.server.to_options()};
    if (tree.run->parsed()) {
      install::ServerRunCommand run;
      // An option that wasn't written leaves its field unset, while "--args=" sets it to an empty
      // string.
      if (values.run_args_option->count() > 0) run.args = values.run_args;
      if (values.run_java_option->count() > 0) run.java = os::path_from_utf8(values.run_java);
      server.run = std::move(run);
    }
    command_line.server = std::move(server);
  }
  if (tree.game_versions->parsed()) {
    GameVersionsCommand listing{std::nullopt, values.show_snapshots, values.show_historical,
                                values.game_versions_json};
    if (values.game_versions_gen_option->count() > 0)
      listing.gen = parse_generation(values.game_versions_gen);
    command_line.game_versions = listing;
  }
  if (tree.loader_versions->parsed()) {
    LoaderVersionsCommand listing{values.show_betas, values.loader_versions_type, std::nullopt,
                                  values.loader_versions_json};
    if (values.loader_versions_gen_option->count() > 0) {
      listing.gen = parse_generation(values.loader_versions_gen);
    }
    command_line.loader_versions = listing;
  }
  // The optional is filled even when the json flag is false, because its presence is what selects
  // this listing.
  if (tree.intermediary_generations->parsed()) {
    command_line.intermediary_generations =
        IntermediaryGenerationsCommand{values.intermediary_generations_json};
  }
  return command_line;
}

// The command reached so far, with its full name for the usage line: "veltane-installer server run".
std::pair<const CLI::App*, std::string> innermost(const CLI::App& app) {
  const CLI::App* current = &app;
  std::string name = program_name;
  // Called without a filter, get_subcommands gives only the subcommands met during the parse, so
  // this follows the path the user typed as far as the parser got.
  while (!current->get_subcommands().empty()) {
    current = current->get_subcommands().front();
    name += " " + current->get_name();
  }
  return {current, name};
}

// Searches the defined subcommands, not the parsed ones, so unlike innermost it works before the
// parse. An unknown word ends the search at the deepest command found, and an alias is accepted
// but shown under its main name: "prism" gives "veltane-installer mmc".
std::pair<const CLI::App*, std::string> find_command(const CLI::App& app,
                                                     const std::vector<std::string>& path) {
  const CLI::App* current = &app;
  std::string name = program_name;
  for (const auto& word : path) {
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
  // Everything goes to the error stream, and the status is returned so that callers can hand it
  // straight on as the exit status.
  err << "error: " << message << "\n\n";
  if (!tip.empty()) err << "  tip: " << tip << "\n\n";
  err << tree.formatter->make_usage(command.first, command.second)
      << "\nFor more information, try '--help'.\n";
  return usage_error_status;
}

// Names a user may write for the options of `command`, hidden spellings left out.
std::vector<std::string> option_names(const CLI::App* command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command->get_options()) {
    // An empty group is how build_tree hides an option, so "--help-all" is never suggested.
    if (option->get_positional() || option->get_group().empty()) continue;
    for (const auto& name : option->get_lnames()) names.push_back("--" + name);
    for (const auto& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

// The visible subcommands of `command` under their names and visible aliases.
std::vector<std::string> subcommand_names(const CLI::App* command) {
  std::vector<std::string> names;
  for (const CLI::App* subcommand : command->get_subcommands(
           [](const CLI::App* sub) { return !sub->get_group().empty() && !sub->get_name().empty(); })) {
    names.push_back(subcommand->get_name());
    for (const auto& alias : subcommand->get_aliases()) names.push_back(alias);
  }
  return names;
}

// An option of "server" written after "run" belongs before it.
std::string misplaced_server_option(const Tree& tree) {
  // Looks through the words that "run" couldn't use. In "server run --dir=/srv" the word is cut at
  // "=" to "--dir", which is found among the server options.
  if (!tree.run->parsed()) return {};
  const auto server_options = option_names(tree.server);
  for (const auto& word : tree.run->remaining()) {
    const std::string name = word.substr(0, word.find('='));
    if (std::find(server_options.begin(), server_options.end(), name) != server_options.end()) {
      return "'" + name +
             "' is an option of 'server': write it before 'run', as in 'veltane-installer server " + name +
             " … run'";
    }
  }
  return {};
}

// The closest name to a word the parser did not expect in `command`, if one is close.
std::string closest_to_unexpected(const Tree& tree, const CLI::App* command, const std::string& word) {
  // Only the name is compared; an attached value would make a near miss look far away.
  const std::string name = word.substr(0, word.find('='));
  std::vector<std::string> candidates =
      name.starts_with('-') ? option_names(command) : subcommand_names(command);
  // At the top level a mistyped "--cliant" may be meant as a subcommand, so the flag forms join
  // the candidates. The empty filter in the loop yields all defined subcommands, whereas a call
  // without a filter would yield the parsed ones.
  if (command == &tree.app && name.starts_with("--")) {
    // The subcommands' flag forms are written where a subcommand goes.
    for (const CLI::App* subcommand : tree.app.get_subcommands({})) {
      for (auto& form : tree.formatter->visible_flag_forms(subcommand)) candidates.push_back(std::move(form));
    }
  }
  if (const auto closest = closest_name(name, candidates)) return "did you mean '" + *closest + "'?";
  return {};
}

std::string tip_for(const Tree& tree, const CLI::App* command, const CLI::ParseError& error) {
  // Tried before the test for unexpected words, because a misplaced option can surface as another
  // error: in "server run -m 1.8.9" the required version is missing from "server".
  if (auto tip = misplaced_server_option(tree); !tip.empty()) return tip;
  if (dynamic_cast<const CLI::ExtrasError*>(&error) == nullptr) return {};
  const auto unexpected = command->remaining();
  // The leftover word may belong to a different command than the innermost one, and front() on an
  // empty list is undefined.
  if (unexpected.empty()) return {};
  return closest_to_unexpected(tree, command, unexpected.front());
}

// The built-in help subcommand: the help page of the named (sub)subcommand, on standard output.
int print_named_help(const Tree& tree, const std::vector<std::string>& names, std::ostream& out,
                     std::ostream& err) {
  // With no names the loop is skipped and the program's own page is printed.
  const CLI::App* current = &tree.app;
  std::string name = program_name;
  for (const auto& word : names) {
    const auto subcommands =
        current->get_subcommands([&word](const CLI::App* sub) { return sub->check_name(word); });
    // Unlike find_command, an unknown word is an error here. The usage line and the suggestion
    // refer to the last command that matched, so "help server rum" is answered in terms of
    // "server".
    if (subcommands.empty()) {
      std::string tip;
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
  // A std::function captured by reference, so that the lambda can call itself for nested
  // subcommands.
  std::function<void(const CLI::App*, const std::string&)> visit = [&](const CLI::App* command,
                                                                       const std::string& name) {
    // Leaves out hidden subcommands and "help".
    for (const CLI::App* subcommand : command->get_subcommands(
             [&tree](const CLI::App* sub) { return !sub->get_group().empty() && sub != tree.help; })) {
      const std::string full_name = name + " " + subcommand->get_name();
      out << "\n" << full_name << ":\n";
      std::stringstream page(tree.formatter->make_help(subcommand, full_name, CLI::AppFormatMode::Normal));
      // The description line stands apart from the usage line; the heading already says these are options.
      std::string line;
      if (std::getline(page, line)) out << "  " << line << "\n\n";
      while (std::getline(page, line)) {
        // Empty lines are passed on without the indent, so the output has no trailing spaces.
        if (line != "Options:") out << (line.empty() ? "" : "  ") << line << "\n";
      }
      // Goes down right after the command's own page, so "server run" follows "server" directly.
      visit(subcommand, full_name);
    }
  };
  visit(&tree.app, program_name);
}

OptionDescription describe_option(const Tree& tree, const CLI::Option* option) {
  OptionDescription description;
  for (const auto& name : option->get_snames()) description.names.push_back("-" + name);
  for (const auto& name : option->get_lnames()) description.names.push_back("--" + name);
  for (const auto& name : description.names) {
    // For "--download-minecraft" this collects "--download-server" and "--download", which are
    // accepted but not shown in help.
    for (auto& other : other_spellings(name)) description.hidden_names.push_back(std::move(other));
  }
  description.help = option->get_description();
  description.value_name = option->get_type_name();
  // Options registered while the tree was built have a known kind. For the rest the value name
  // decides: "--gen" has one and takes free text, "--json" has none and takes no value.
  if (const auto found = tree.value_kinds.find(option); found != tree.value_kinds.end()) {
    description.value = found->second.first;
    description.choices = found->second.second;
  } else {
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
      // Spellings already listed as flag forms aren't repeated as hidden. For "game-versions",
      // "--list-game-versions" is visible, while "--list-minecraft-versions" and
      // "minecraft-versions" end up hidden; for "mmc" nothing is left over.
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
  for (const CLI::App* subcommand : command->get_subcommands(
           [](const CLI::App* sub) { return !sub->get_group().empty() && !sub->get_name().empty(); })) {
    // Recursion carries nested commands along, so "run" appears under "server".
    description.subcommands.push_back(describe_command(tree, subcommand));
  }
  return description;
}

}  // namespace

// A result without a command line means the run is finished and its status is the exit status.
// Output the user asked for goes to `out` with status 0; mistakes go to `err` with
// usage_error_status.
ParseResult parse_command_line(std::vector<std::string> arguments, const DefaultDirectories& defaults,
                               std::ostream& out, std::ostream& err, std::size_t help_width) {
  Tree tree;
  Bindings values;
  // Built before anything is looked at, since even the early exits need the tree for their help
  // page or usage line.
  build_tree(tree, values, defaults);
  tree.formatter->width(help_width);

  const auto no_command = [&] {
    err << tree.formatter->make_help(&tree.app, program_name, CLI::AppFormatMode::Normal);
    return ParseResult{std::nullopt, usage_error_status};
  };
  if (arguments.empty()) return no_command();

  // Answered before the rewrite, which would reject "client -m --help" because the value of -m
  // begins with a hyphen. The required options don't matter here either.
  if (const auto path = help_request(arguments)) {
    const auto [command, name] = find_command(tree.app, *path);
    out << tree.formatter->make_help(command, name, CLI::AppFormatMode::Normal);
    return ParseResult{std::nullopt, 0};
  }

  try {
    arguments = rewrite_arguments(std::move(arguments));
  } catch (const ArgumentError& error) {
    // Nothing has been parsed yet, so innermost would stop at the program name; the path carried
    // by the error names the command instead.
    return ParseResult{std::nullopt,
                       usage_error(tree, find_command(tree.app, error.command_path()), error.what(), err)};
  }

  // CLI11 takes the arguments last-first.
  std::reverse(arguments.begin(), arguments.end());
  // The help and version exceptions also derive from CLI::ParseError, so their handlers must come
  // first or they would be reported as usage errors.
  try {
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
    // The app still holds the state at the point of failure, which gives the usage line of the
    // command that was being read.
    const auto command = innermost(tree.app);
    return ParseResult{std::nullopt,
                       usage_error(tree, command, error.what(), err, tip_for(tree, command.first, error))};
  }

  if (tree.completions->parsed()) {
    out << completion_script(values.completions_shell, describe_command(tree, &tree.app));
    return ParseResult{std::nullopt, 0};
  }
  // The first name was already mapped to its canonical spelling by the pre-pass.
  if (tree.help->parsed())
    return ParseResult{std::nullopt, print_named_help(tree, values.help_names, out, err)};
  // Arguments that name no command ("--" alone) are a bare call.
  if (tree.app.get_subcommands().empty()) return no_command();
  // Exactly one field of the command line is set here: "completions", "help" and the case of no
  // subcommand have all returned above.
  return ParseResult{to_command_line(tree, values), 0};
}

}  // namespace veltane::ui
