// The compiled-in locale files, one JSON object of key -> text per locale.
#pragma once

#include <span>
#include <string_view>

namespace veltane::locales {

struct LocaleSource {
  std::string_view locale;
  std::string_view json;
};

std::span<const LocaleSource> locale_sources();

}  // namespace veltane::locales
