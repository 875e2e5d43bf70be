// The three completion scripts. Each walks the words before the cursor the way the parser reads them (a
// subcommand name moves down the tree, a value option swallows the next word) and then offers what may
// come next. Everything they know is written out from the CommandDescription.
#include "cli/completions.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace veltane::cli {
namespace {

using Value = OptionDescription::Value;

// A command with the path of subcommand names that leads to it ("" for the program, "server run").
struct Located {
  // Points into the tree passed to all_commands() and owns nothing, so the tree must stay alive
  // and unchanged while the list is used.
  const CommandDescription* command;
  std::string path;
};

// Lists a command before its subcommands, depth first. With a "server" that has a "run", the paths
// come out as "", "server", "server run".
std::vector<Located> all_commands(const CommandDescription& root) {
  std::vector<Located> found;
  // The lambda calls itself, which needs a named object of a known type; std::function provides
  // it, and the capture by reference makes visit and found usable inside.
  std::function<void(const CommandDescription&, const std::string&)> visit =
      [&](const CommandDescription& command, const std::string& path) {
        found.push_back({&command, path});
        for (const auto& subcommand : command.subcommands) {
          // The test for an empty path keeps a leading space out of first-level paths. The scripts
          // compare paths as exact text, so each place that builds one has to follow this same
          // form.
          visit(subcommand, path.empty() ? subcommand.name : path + " " + subcommand.name);
        }
      };
  visit(root, "");
  return found;
}

// Takes pointers so that the lists are not copied on the way in. Order is kept and duplicates are
// not removed.
std::vector<std::string> join_lists(std::initializer_list<const std::vector<std::string>*> lists) {
  std::vector<std::string> joined;
  for (const auto* list : lists) joined.insert(joined.end(), list->begin(), list->end());
  return joined;
}

// Every spelling that names `subcommand` where a subcommand goes.
std::vector<std::string> spellings(const CommandDescription& subcommand) {
  std::vector<std::string> all{subcommand.name};
  // Hidden names are included because the scripts must follow a subcommand however it was typed,
  // even where that spelling is not offered.
  for (const auto* list : {&subcommand.aliases, &subcommand.flag_forms, &subcommand.hidden_names}) {
    all.insert(all.end(), list->begin(), list->end());
  }
  return all;
}

// Gives the words to offer where a subcommand goes. Flag forms are left to offered_options(),
// since they start with dashes, and hidden names are left out of both.
std::vector<std::string> offered_names(const CommandDescription& command) {
  std::vector<std::string> names;
  for (const auto& subcommand : command.subcommands) {
    names.push_back(subcommand.name);
    names.insert(names.end(), subcommand.aliases.begin(), subcommand.aliases.end());
  }
  return names;
}

// The command's own options come first, then its subcommands' flag forms, so that typing "--" at
// the top level also brings up spellings such as "--client".
std::vector<std::string> offered_options(const CommandDescription& command) {
  std::vector<std::string> names;
  for (const auto& option : command.options)
    names.insert(names.end(), option.names.begin(), option.names.end());
  for (const auto& subcommand : command.subcommands) {
    names.insert(names.end(), subcommand.flag_forms.begin(), subcommand.flag_forms.end());
  }
  return names;
}

std::string joined(const std::vector<std::string>& words, std::string_view separator = " ") {
  return fmt::format("{}", fmt::join(words, separator));
}

// ---- bash --------------------------------------------------------------------------------------------

std::string bash_quote(std::string_view text) {
  std::string quoted = "'";
  // Nothing can be escaped inside shell single quotes, so a quote closes the string, adds an
  // escaped quote and opens it again: don't becomes 'don'\''t'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// "client:-d"|"client:--dir"
std::string bash_patterns(const std::string& path, const std::vector<std::string>& words) {
  std::vector<std::string> patterns;
  // The path is part of the pattern because the same word can mean different things under
  // different commands. At the top level the path is empty and the pattern starts with the colon,
  // as in ':client'. Quoting keeps pattern characters literal.
  for (const auto& word : words) patterns.push_back(bash_quote(path + ":" + word));
  return joined(patterns, "|");
}

// One pass over the commands fills the arms of three case statements: walk follows the words
// before the cursor, values completes the value of a pending option, and offers lists what may
// come next.
std::string bash_script(const CommandDescription& root) {
  const auto commands = all_commands(root);
  std::string walk;
  std::string values;
  std::string offers;
  for (const auto& [command, path] : commands) {
    for (const auto& subcommand : command->subcommands) {
      const std::string target = path.empty() ? subcommand.name : path + " " + subcommand.name;
      // For "run" below "server" the arm matches 'server:run' and sets path='server run', so later
      // words are matched against that command's patterns.
      walk += fmt::format("            {}) path={} ;;\n", bash_patterns(path, spellings(subcommand)),
                          bash_quote(target));
    }
    for (const auto& option : command->options) {
      // A flag takes no value. An arm for it would make the script swallow the following word,
      // which may be a subcommand.
      if (option.value == Value::None) continue;
      // Hidden option names count here too: a typed one takes a value just as the offered names
      // do, and missing it would have the walk read that value as a command.
      const auto names = join_lists({&option.names, &option.hidden_names});
      walk += fmt::format("            {}) value_option=\"$word\" ;;\n", bash_patterns(path, names));
      std::string action;
      switch (option.value) {
        case Value::Choice:
          // The choices are joined before quoting, so the helper gets them as one argument,
          // 'fabric quilt' for example, which compgen -W splits into words.
          action = fmt::format("_veltane_installer_words {}", bash_quote(joined(option.choices)));
          break;
        case Value::Directory:
          action = "_veltane_installer_paths -d";
          break;
        case Value::File:
          action = "_veltane_installer_paths -f";
          break;
        // Free text cannot be guessed, so the reply is emptied and nothing is offered.
        default:
          action = "COMPREPLY=()";
          break;
      }
      values += fmt::format("        {}) {} ;;\n", bash_patterns(path, names), action);
    }
    const auto options = offered_options(*command);
    const auto names = offered_names(*command);
    // Without subcommands, options are offered even before a dash is typed. Otherwise the first
    // character decides: a dash brings options and flag forms, anything else the subcommand names.
    if (names.empty()) {
      offers += fmt::format("        {}) _veltane_installer_words {} ;;\n", bash_quote(path),
                            bash_quote(joined(options)));
    } else {
      offers += fmt::format(
          "        {})\n"
          "            if [[ $cur == -* ]]; then _veltane_installer_words {}; else _veltane_installer_words "
          "{}; fi ;;\n",
          bash_quote(path), bash_quote(joined(options)), bash_quote(joined(names)));
    }
  }

  // Doubled braces come out as single ones, while {walk}, {values} and {offers} are replaced;
  // inserted text is not scanned for braces again. The arms end in a newline, which is why "esac"
  // follows the placeholders directly. A value_option still set after the loop means the cursor
  // stands on its value, so that case is handled and returns before the path's offers.
  return fmt::format(R"(# bash completion for {name}; generated by '{name} completions bash'.

_veltane_installer_words() {{
    mapfile -t COMPREPLY < <(compgen -W "$1" -- "$cur")
}}

_veltane_installer_paths() {{
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen "$1" -- "$cur")
}}

_veltane_installer() {{
    local cur="${{COMP_WORDS[COMP_CWORD]}}"
    local path="" value_option="" word i
    # "--dir=x" reaches us as "--dir" "=" "x": the "=" joins an option to its value.
    [[ $cur == "=" ]] && cur=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        word="${{COMP_WORDS[i]}}"
        [[ $word == "=" ]] && continue
        if [[ -n $value_option ]]; then
            value_option=""
            continue
        fi
        case "$path:$word" in
{walk}        esac
    done

    if [[ -n $value_option ]]; then
        case "$path:$value_option" in
{values}        esac
        return 0
    fi
    case "$path" in
{offers}    esac
    return 0
}}

complete -F _veltane_installer {name}
)",
                     fmt::arg("name", root.name), fmt::arg("walk", walk), fmt::arg("values", values),
                     fmt::arg("offers", offers));
}

// ---- zsh ---------------------------------------------------------------------------------------------

std::string zsh_quote(std::string_view text) {
  return bash_quote(text);  // the same single-quote rules
}

// Inside the brackets of an _arguments description.
std::string zsh_description(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    // In an _arguments spec a bracket would end the description and a colon would start the next
    // field, so they get a backslash: "a: b" becomes "a\: b". The same escaping serves the names
    // in the _describe entries.
    if (c == '[' || c == ']' || c == '\\' || c == ':') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Turns a path into a function name by replacing spaces and dashes and appending it directly to
// the prefix: "server run" gives _veltane_installerserver_run. The empty path gives the plain
// prefix, the name that zsh_script() calls and registers at its end. Definition and dispatch both
// go through here, so they agree.
std::string zsh_function(const std::string& path) {
  std::string name = "_veltane_installer";
  for (char c : path) name += (c == ' ' || c == '-') ? '_' : c;
  return name;
}

// Builds one _arguments spec from an exclusion list, the option's forms, the bracketed description
// and, for an option with a value, ":message:action".
std::string zsh_option_spec(const OptionDescription& option) {
  std::string action;
  switch (option.value) {
    case Value::None:
      break;
    case Value::Text:
      // The action is a single space, which makes zsh show the value's name as a message without
      // offering matches.
      action = ":" + option.value_name + ": ";
      break;
    case Value::Choice:
      action = ":" + option.value_name + ":(" + joined(option.choices) + ")";
      break;
    case Value::Directory:
      action = ":" + option.value_name + ":_files -/";
      break;
    case Value::File:
      action = ":" + option.value_name + ":_files";
      break;
  }
  // Looks at the last name, so names must not be empty and the long spelling has to come last.
  const bool help_or_version = option.names.back() == "--help" || option.names.back() == "--version";
  std::vector<std::string> forms;
  for (const auto& name : option.names) {
    const bool is_long = name.starts_with("--");
    // The suffix tells zsh where the value may stand: "--dir=" takes it after an equals sign or as
    // the next word, "-d+" in the same word or the next one.
    forms.push_back(option.value == Value::None ? name : name + (is_long ? "=" : "+"));
  }
  const std::string description = zsh_quote("[" + zsh_description(option.help) + "]" + action);
  // "(- *)" stops offering other options and arguments once help or version is on the line. Other
  // options exclude just their own spellings, so a written -d also rules out --dir.
  const std::string exclusion = help_or_version ? "(- *)" : "(" + joined(option.names) + ")";
  // The braces must stay outside the quotes for zsh to expand them into one spec per form, as in
  // '(-d --dir)'{-d+,--dir=}'[...]'. A brace list with one element is not expanded, so a lone form
  // is quoted instead.
  if (forms.size() == 1) return zsh_quote(exclusion) + zsh_quote(forms.front()) + description;
  return zsh_quote(exclusion) + "{" + joined(forms, ",") + "}" + description;
}

std::string zsh_script(const CommandDescription& root) {
  std::string functions;
  for (const auto& [command, path] : all_commands(root)) {
    const std::string function = zsh_function(path);
    std::string specs;
    for (const auto& option : command->options) specs += " \\\n    " + zsh_option_spec(option);
    // A command without subcommands needs no state handling; one _arguments call completes it.
    if (command->subcommands.empty()) {
      functions += fmt::format("{}() {{\n  _arguments -s -S{}\n}}\n\n", function, specs);
      continue;
    }
    std::string described;
    std::string dispatch;
    for (const auto& subcommand : command->subcommands) {
      for (const auto& name : join_lists({&subcommand.aliases})) {
        // _describe splits an entry at its first unescaped colon, so the name is escaped and the
        // help text after it is not.
        described += "\n    " + zsh_quote(zsh_description(name) + ":" + subcommand.help);
      }
      described += "\n    " + zsh_quote(zsh_description(subcommand.name) + ":" + subcommand.help);
      std::vector<std::string> patterns;
      // The dispatch arm matches hidden names and flag forms as well, though the list above offers
      // just aliases and names.
      for (const auto& name : spellings(subcommand)) patterns.push_back(zsh_quote(name));
      const std::string subpath = path.empty() ? subcommand.name : path + " " + subcommand.name;
      dispatch += fmt::format("        ({}) {} && ret=0 ;;\n", joined(patterns, "|"), zsh_function(subpath));
    }
    // The generated function completes the first word from the _commands list and leaves the rest
    // to the "args" state. There "*::" has narrowed words to the remaining arguments, so $words[1]
    // is the subcommand that selects the next function. ret stays 1 unless a step adds matches.
    functions +=
        fmt::format(R"({function}_commands() {{
  local -a commands=({described}
  )
  _describe -t commands 'command' commands
}}

{function}() {{
  local curcontext="$curcontext" state state_descr line ret=1
  typeset -A opt_args
  _arguments -C -s -S{specs} \
    '1: :{function}_commands' \
    '*:: :->args' && ret=0
  case $state in
    (args)
      curcontext="${{curcontext%:*:*}}:{name}-$words[1]:"
      case $words[1] in
{dispatch}      esac
      ;;
  esac
  return ret
}}

)",
                    fmt::arg("function", function), fmt::arg("described", described),
                    fmt::arg("specs", specs), fmt::arg("dispatch", dispatch), fmt::arg("name", root.name));
  }
  // The #compdef tag must be the first line for zsh to autoload the file. Loaded that way, the
  // body runs as the function _{name} and has to complete at once; when the script is sourced
  // instead, the else branch registers the completer.
  return fmt::format(R"(#compdef {name}
# zsh completion for {name}; generated by '{name} completions zsh'.

{functions}if [ "$funcstack[1]" = "_{name}" ]; then
  _veltane_installer "$@"
else
  compdef _veltane_installer {name}
fi
)",
                     fmt::arg("name", root.name), fmt::arg("functions", functions));
}

// ---- fish --------------------------------------------------------------------------------------------

std::string fish_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    // Fish does read backslash escapes inside single quotes, for the quote and the backslash
    // itself, so the rules of bash_quote() do not fit here.
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

std::string fish_script(const CommandDescription& root) {
  std::string walk;
  std::string lines;
  const std::string complete = "complete -c " + root.name;
  for (const auto& [command, path] : all_commands(root)) {
    // -n takes a command as text, so the path is quoted once as that command's argument and the
    // whole once more. The condition ties a line to one exact path, which keeps the options of
    // "server" from appearing after "server run".
    const std::string condition = "-n " + fish_quote("__veltane_installer_at " + fish_quote(path));
    for (const auto& subcommand : command->subcommands) {
      std::vector<std::string> patterns;
      for (const auto& name : spellings(subcommand)) patterns.push_back(fish_quote(path + ":" + name));
      const std::string target = path.empty() ? subcommand.name : path + " " + subcommand.name;
      // A fish case takes its patterns as separate words, hence the space where bash and zsh use
      // "|".
      walk += fmt::format("            case {}\n                set path {}\n", joined(patterns),
                          fish_quote(target));
      for (const auto& name : join_lists({&subcommand.aliases})) {
        lines += fmt::format("{} {} -a {} -d {}\n", complete, condition, fish_quote(name),
                             fish_quote(subcommand.help));
      }
      lines += fmt::format("{} {} -a {} -d {}\n", complete, condition, fish_quote(subcommand.name),
                           fish_quote(subcommand.help));
      for (const auto& flag : subcommand.flag_forms) {
        // -l wants the name without its dashes, so a flag form must start with "--"; "--client" is
        // passed as client.
        lines += fmt::format("{} {} -l {} -d {}\n", complete, condition, flag.substr(2),
                             fish_quote(subcommand.help));
      }
    }
    for (const auto& option : command->options) {
      std::string names;
      for (const auto& name : option.names) {
        names += name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1);
      }
      std::string value;
      switch (option.value) {
        case Value::None:
          break;
        case Value::Text:
          // -x means that a value is required and that files are not offered for it.
          value = " -x";
          break;
        case Value::Choice:
          value = " -x -a " + fish_quote(joined(option.choices));
          break;
        case Value::Directory:
          // Without the "--dir=" of a joined value, which fish puts back itself.
          value =
              " -x -a '(__fish_complete_directories (commandline -ct | string replace -r -- \"^-[^=]*=\" "
              "\"\"))'";
          break;
        case Value::File:
          // -F brings file names back for this option, because the script turns them off for the
          // whole program with "complete -c {name} -f".
          value = " -r -F";
          break;
      }
      lines += fmt::format("{} {}{}{} -d {}\n", complete, condition, names, value, fish_quote(option.help));
      // Only options with a value go on to the walk. For a flag, setting skip would drop the word
      // after it.
      if (option.value == Value::None) continue;
      std::vector<std::string> patterns;
      for (const auto& name : join_lists({&option.names, &option.hidden_names})) {
        patterns.push_back(fish_quote(path + ":" + name));
      }
      // Skipping applies to a value written as its own word. "--dir=x" is a single word in fish,
      // does not equal the pattern for "--dir", and so leaves the next word to be read normally.
      walk += fmt::format("            case {}\n                set skip 1\n", joined(patterns));
    }
  }
  // The path function works on the finished words before the cursor, drops the program name and
  // prints the path it reaches; the conditions compare that with their own. An option's value is
  // skipped so that a folder called "server" is not taken for the command.
  return fmt::format(R"(# fish completion for {name}; generated by '{name} completions fish'.

# The subcommands written before the cursor, such as "server run"; the value of an option is skipped.
function __veltane_installer_path
    set -l words (commandline -opc)
    set -e words[1]
    set -l path ''
    set -l skip 0
    for word in $words
        if test $skip -eq 1
            set skip 0
            continue
        end
        switch "$path:$word"
{walk}        end
    end
    echo $path
end

function __veltane_installer_at --argument-names expected
    set -l path (__veltane_installer_path)
    test "$path" = "$expected"
end

complete -c {name} -f
{lines})",
                     fmt::arg("name", root.name), fmt::arg("walk", walk), fmt::arg("lines", lines));
}

}  // namespace

// The shell name must match exactly, in lower case; other text throws std::invalid_argument. The
// result is a complete script that keeps no reference to root.
std::string completion_script(std::string_view shell, const CommandDescription& root) {
  if (shell == "bash") return bash_script(root);
  if (shell == "zsh") return zsh_script(root);
  if (shell == "fish") return fish_script(root);
  throw std::invalid_argument("no completion script for " + std::string(shell));
}

}  // namespace veltane::cli
