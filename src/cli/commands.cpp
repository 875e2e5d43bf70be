// The command records and their handling. Options shared by several commands are written once below.
#include "cli/commands.hpp"

#include <charconv>
#include <utility>

#include "os/file.hpp"

namespace veltane::cli {
namespace {

using Kind = OptionKind;
using install::DefaultDirectories;

// No default_value is set, so an absent --gen stays absent: the handlers test given("gen") through
// generation() and pass on an empty optional. shown_default is text for the help page and never
// reaches a request.
OptionRecord generation_option() {
  return {.key = "gen",
          .names = "--gen",
          .kind = Kind::Generation,
          .value_name = "GENERATION",
          .help = "The Intermediary Generation (Brisel)",
          .shown_default = "the service's stable generation",
          .hidden_names = {"--generation"}};
}

// Because the default is "fabric", text("loader-type") yields a value even when the option was not
// written, so the handlers read it without asking given() first.
OptionRecord loader_type_option() {
  return {.key = "loader-type",
          .names = "--loader-type",
          .kind = Kind::Choice,
          .value_name = "TYPE",
          .help = "Loader type to use",
          .default_value = "fabric",
          .choices = {"fabric", "quilt"},
          .ignore_case = true};
}

// The options of client, mmc and server after their own ones.
std::vector<OptionRecord> with_install_options(std::vector<OptionRecord> options) {
  // The vector's order is the help page's order, so what is pushed here follows the options the
  // caller passed in.
  options.push_back(generation_option());
  options.push_back({.key = "minecraft-version",
                     .names = "-m,--minecraft-version",
                     .kind = Kind::Text,
                     .value_name = "VERSION",
                     .help = "Minecraft version to use",
                     .required = true});
  options.push_back(loader_type_option());
  options.push_back({.key = "loader-version",
                     .names = "--loader-version",
                     .kind = Kind::Text,
                     .value_name = "VERSION",
                     .help = "Loader version to use: a version, \"latest\" (the newest listed, which may be a "
                             "beta) or \"stable\" (the newest stable one, recommended for servers)",
                     .default_value = "latest"});
  // A flag has no value; install_options() reads it with given(), and its key has to match the
  // string used there.
  options.push_back({.key = "exclude-wendle",
                     .names = "--exclude-wendle",
                     .kind = Kind::Flag,
                     .help = "Do not include Wendle (Cross-Intermediary Remapper)"});
  return options;
}

// The listings end with --json, so that the help pages keep their order.
std::vector<OptionRecord> with_json_option(std::vector<OptionRecord> options) {
  options.push_back({.key = "json",
                     .names = "--json",
                     .kind = Kind::Flag,
                     .help = "Print one JSON document instead of text lines"});
  return options;
}

// The records are built without a DefaultDirectories object at hand, so the option stores a
// pointer to the member that holds its folder. &DefaultDirectories::server, for example, names the
// field, and its content is looked up later in the object the parser gets.
OptionRecord folder_option(std::string_view help, std::string DefaultDirectories::*folder) {
  return {.key = "dir",
          .names = "-d,--dir",
          .kind = Kind::Directory,
          .value_name = "DIR",
          .help = help,
          .default_folder = folder};
}

// The record keeps views, not copies, so the arguments must refer to text that lives as long as
// the static records; the callers pass literals. The default is the word "true" or "false" because
// the handlers compare text, not a bool.
OptionRecord boolean_option(std::string_view key, std::string_view names, std::string_view help,
                            std::string_view default_value) {
  return {.key = key,
          .names = names,
          .kind = Kind::Boolean,
          .value_name = "VALUE",
          .help = help,
          .default_value = default_value};
}

// The text is parsed only when --gen was written. An empty result stands both for an absent option
// and for text that parse_generation() turns down, and the two cannot be told apart from here on.
std::optional<std::uint32_t> generation(const ParsedOptions& parsed) {
  return parsed.given("gen") ? parse_generation(parsed.text("gen")) : std::nullopt;
}

// When --dir is absent, text("dir") gives the default folder, so the requests get their directory
// by the same path in both cases. The text is taken as UTF-8.
std::filesystem::path folder(const ParsedOptions& parsed) {
  return os::path_from_utf8(parsed.text("dir"));
}

// The keys repeat those set in with_install_options() and its helpers; renaming one means changing
// both places. Only commands whose option list went through with_install_options() can use this,
// since it asks for the loader and Minecraft versions without testing for them.
install::InstallOptions install_options(const ParsedOptions& parsed) {
  return {.gen = generation(parsed),
          .minecraft_version = parsed.text("minecraft-version"),
          .loader_type = parsed.text("loader-type"),
          .loader_version = parsed.text("loader-version"),
          .exclude_wendle = parsed.given("exclude-wendle")};
}

// The profile switch is on only for the exact text "true": the default gives true, and "-p false"
// gives false.
CommandLine client(const ParsedOptions& parsed) {
  return install::InstallRequest{
      install::ClientRequest{.dir = folder(parsed),
                             .generate_profile = parsed.text("generate-profile") == "true",
                             .install = install_options(parsed)}};
}

CommandLine mmc(const ParsedOptions& parsed) {
  return install::InstallRequest{
      install::MmcRequest{.dir = folder(parsed),
                          .generate_zip = parsed.text("generate-zip") == "true",
                          .copy_profile_path = parsed.text("copy-profile-path") == "true",
                          .install = install_options(parsed)}};
}

// The request is a named variable, not a single expression as in client() and mmc(), because its
// run part is filled in only when that subcommand was parsed.
CommandLine server(const ParsedOptions& parsed) {
  install::ServerRequest request{.dir = folder(parsed),
                                 .download_minecraft = parsed.given("download-minecraft"),
                                 .install = install_options(parsed)};
  // A null pointer means plain "server". request.run then stays empty, which is how the request
  // tells an installation from an installation followed by a run.
  if (const ParsedOptions* run = parsed.subcommand("run")) {
    // The optional is engaged before its options are looked at, so "run" without --args or --java
    // still leaves a run request, with its members as they were initialized.
    request.run.emplace();
    // Neither option has a default_value in its record, so given() guards the read and an absent
    // one leaves the member untouched. The options are asked from run, not from parsed, because
    // they belong to the subcommand.
    if (run->given("args")) request.run->args = run->text("args");
    if (run->given("java")) request.run->java = os::path_from_utf8(run->text("java"));
  }
  return install::InstallRequest{std::move(request)};
}

CommandLine game_versions(const ParsedOptions& parsed) {
  return GameVersionsCommand{.gen = generation(parsed),
                             .show_snapshots = parsed.given("show-snapshots"),
                             .show_historical = parsed.given("show-historical"),
                             .json = parsed.given("json")};
}

CommandLine loader_versions(const ParsedOptions& parsed) {
  return LoaderVersionsCommand{.show_betas = parsed.given("show-betas"),
                               .loader_type = parsed.text("loader-type"),
                               .gen = generation(parsed),
                               .json = parsed.given("json")};
}

CommandLine intermediary_generations(const ParsedOptions& parsed) {
  return IntermediaryGenerationsCommand{.json = parsed.given("json")};
}

// The push order is the order of the help pages. The records hold string views and function
// pointers, so the texts must be literals or live equally long.
std::vector<CommandRecord> make_records() {
  std::vector<CommandRecord> records;
  records.push_back({
      .name = "client",
      .help = "Client installation for the official launcher",
      .flag_form = "--client",
      .options = with_install_options({
          folder_option("Installation directory", &DefaultDirectories::client),
          boolean_option("generate-profile", "-p,--generate-profile", "Whether to generate a launch profile",
                         "true"),
      }),
      .handle = client,
  });
  records.push_back({
      .name = "mmc",
      .help = "Generate an instance for MultiMC/PrismLauncher",
      .flag_form = "--mmc",
      .aliases = {"prism", "--prism"},
      .options = with_install_options({
          folder_option("Output directory", &DefaultDirectories::mmc),
          boolean_option(
              "generate-zip", "-z,--generate-zip",
              "Whether to generate an instance zip instead of installing an instance into the directory",
              "true"),
          boolean_option("copy-profile-path", "-c,--copy-profile-path",
                         "Whether to copy the path of the generated profile to the clipboard", "false"),
      }),
      .handle = mmc,
  });
  // The nested "run" record has no handle of its own; server() reads its options through
  // subcommand("run"). The strings "run", "args" and "java" must therefore agree with that
  // function.
  records.push_back({
      .name = "server",
      .help = "Server installation",
      .flag_form = "--server",
      .options = with_install_options({
          folder_option("Installation directory", &DefaultDirectories::server),
          {.key = "download-minecraft",
           .names = "--download-minecraft",
           .kind = Kind::Flag,
           .help = "Download the game's server jar",
           .hidden_names = {"--download-server", "--download"}},
      }),
      // The common options stay on server, so they are written before "run".
      .subcommands = {{
          .name = "run",
          .help = "Install and run the server",
          .options = {{.key = "args",
                       .names = "--args",
                       .kind = Kind::Text,
                       .value_name = "ARGS",
                       .help = "Java arguments to pass to the server (before the server jar)"},
                      {.key = "java",
                       .names = "--java",
                       .kind = Kind::File,
                       .value_name = "PATH",
                       .help = "The java binary to use to run the server, searched on PATH when it names no "
                               "folder",
                       .shown_default = "java"}},
      }},
      .handle = server,
  });
  records.push_back({
      .name = "game-versions",
      .help = "List supported game versions",
      .flag_form = "--list-game-versions",
      .hidden_names = {"--list-minecraft-versions", "minecraft-versions"},
      .options = with_json_option({
          generation_option(),
          {.key = "show-snapshots",
           .names = "-s,--show-snapshots",
           .kind = Kind::Flag,
           .help = "Include snapshot versions"},
          {.key = "show-historical",
           .names = "--show-historical",
           .kind = Kind::Flag,
           .help = "Include historical versions"},
      }),
      .handle = game_versions,
  });
  records.push_back({
      .name = "loader-versions",
      .help = "List available loader versions",
      .flag_form = "--list-loader-versions",
      .options = with_json_option({
          {.key = "show-betas",
           .names = "-b,--show-betas",
           .kind = Kind::Flag,
           .help = "Include beta versions"},
          loader_type_option(),
          generation_option(),
      }),
      .handle = loader_versions,
  });
  records.push_back({
      .name = "intermediary-generations",
      .help = "List the latest & stable intermediary (Brisel) generations",
      .flag_form = "--intermediary-generations",
      .options = with_json_option({}),
      .handle = intermediary_generations,
  });
  return records;
}

}  // namespace

// The records are built on the first call and kept until the program ends, so callers may hold the
// reference and pointers into it. Initialization of a local static runs once, even with several
// threads calling.
const std::vector<CommandRecord>& command_records() {
  static const std::vector<CommandRecord> records = make_records();
  return records;
}

// Accepts plain decimal digits that fill the whole text and fit in 32 bits. "7" and "007" both
// give 7, and "4294967295" is the largest value; text outside these rules gives nothing instead of
// an exception.
std::optional<std::uint32_t> parse_generation(const std::string& text) {
  std::uint32_t value = 0;
  // The empty test must come first, since front() on an empty string is undefined. The digit test
  // turns down a leading sign or blank, such as "-1", "+1" or " 1".
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is not a digit, so "12x" succeeds with end at the
  // "x"; comparing end with the end of the text rejects it. "4294967296" fails through error, as
  // out of range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace veltane::cli
