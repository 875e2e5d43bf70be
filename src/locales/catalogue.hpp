// The message catalogue: lookup by dotted key with locale fallback, and placeholder filling.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltane::locales {

using Catalogue = std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;

// The built-in catalogue, parsed once on first use and read-only afterwards.
const Catalogue& catalogue();

// The text of `key` for `locale`, falling back through shorter locales (zh-TW -> zh) to "en".
std::optional<std::string> try_translate(std::string_view locale, std::string_view key);

using Arguments = std::vector<std::pair<std::string_view, std::string>>;

// Replaces each "%{name}" whose name is among `arguments`, once, left to right; others stay as written.
std::string substitute(std::string_view text, const Arguments& arguments);

// The process's locale, "en" until start-up sets the user's (see user_locale.hpp). The window may change it
// while other threads translate: a lookup then gets the old or the new locale's text, never a torn one.
void set_current_locale(std::string locale);
std::string_view current_locale();

// Who reads the texts. Where the terminal's text names a command-line option, the window has a text of its
// own under the same key followed by ".window" (naming the control instead), which `translate` then takes.
enum class Wording { terminal, window };
void set_wording(Wording wording);

// The text of `key` in the current locale (the key itself when missing) with placeholders filled.
std::string translate(std::string_view key, const Arguments& arguments = {});

// For the few texts the command line keeps in English in every language (selection errors, fixed progress
// lines): English for the terminal, the current locale for the window.
std::string translate_english_on_terminal(std::string_view key, const Arguments& arguments = {});

}  // namespace veltane::locales
