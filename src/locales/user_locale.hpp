// Which catalogue locale the user asked for, read from the environment as GNU tools read it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace veltane::locales {

// The catalogue locale for one POSIX locale value or catalogue name: "de_DE.UTF-8" → "de",
// "zh_TW" → "zh-TW", "uk_UA" → "ua", "zh-CN" → "zh-CN". "C", "POSIX", empty and unknown languages give
// "en", the catalogue's own fallback.
std::string catalogue_locale(std::string_view value);

// VELTANE_LANG when set and not empty; otherwise the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty; otherwise "en". `get` reads one variable (nullptr when unset), so tests pass a table.
std::string locale_from_environment(const std::function<const char*(const char*)>& get);

}  // namespace veltane::locales
