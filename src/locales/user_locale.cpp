// Maps POSIX locale names (language[_territory][.codeset][@modifier]) onto the catalogue's locales.
#include "locales/user_locale.hpp"

#include <array>
#include <cctype>
#include <utility>

#include "locales/catalogue.hpp"

namespace veltane::locales {
namespace {

std::string lower(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string upper(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Where the catalogue's name differs from what the language and territory spell: Ukrainian is "ua"
// there, and Chinese comes in the two scripts, named ("Hant", "Hans") or chosen by the territory that
// writes it.
std::string special_name(const std::string& language, const std::string& script,
                         const std::string& territory) {
  if (language == "uk") return "ua";
  if (language == "zh") {
    if (script == "HANT") return "zh-TW";
    if (script == "HANS") return "zh-CN";
    constexpr std::array<std::string_view, 3> traditional{"TW", "HK", "MO"};
    for (auto place : traditional) {
      if (territory == place) return "zh-TW";
    }
    return "zh-CN";
  }
  return {};
}

}  // namespace

std::string catalogue_locale(std::string_view value) {
  // The codeset and the modifier choose no language.
  value = value.substr(0, value.find_first_of(".@"));
  const auto separator = value.find_first_of("_-");
  const std::string language = lower(value.substr(0, separator));
  std::string territory = separator == std::string_view::npos ? "" : upper(value.substr(separator + 1));
  // A four-letter script may come between language and territory ("zh_Hant_TW", "sr_Latn_RS").
  std::string script;
  const auto script_end = territory.find_first_of("_-");
  if ((script_end == 4 || (script_end == std::string::npos && territory.size() == 4))) {
    script = territory.substr(0, 4);
    territory = script_end == std::string::npos ? "" : territory.substr(script_end + 1);
  }

  const auto& all = catalogue();
  if (auto special = special_name(language, script, territory); !special.empty() && all.contains(special))
    return special;
  if (!territory.empty() && all.contains(language + "-" + territory)) return language + "-" + territory;
  if (!language.empty() && all.contains(language)) return language;
  return "en";
}

std::string locale_from_environment(const std::function<const char*(const char*)>& get) {
  for (const char* name : {"VELTANE_LANG", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = get(name);
    if (value != nullptr && *value != '\0') return catalogue_locale(value);
  }
  return "en";
}

}  // namespace veltane::locales
