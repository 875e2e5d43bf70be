// The user's locale from the environment: which variable wins and how POSIX names map onto the catalogue.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "locales/user_locale.hpp"

namespace veltane::locales {
namespace {

TEST(UserLocale, EnvironmentChoosesTheCatalogueLocale) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "en"},
      {{{"LANG", "de_DE.UTF-8"}}, "de"},
      {{{"LANG", "zh_CN"}}, "zh-CN"},
      {{{"LANG", "zh_TW.Big5"}}, "zh-TW"},
      {{{"LANG", "zh_HK.UTF-8"}}, "zh-TW"},
      {{{"LANG", "zh"}}, "zh-CN"},
      {{{"LANG", "uk_UA.UTF-8"}}, "ua"},
      {{{"LANG", "fr_CA.UTF-8@euro"}}, "fr"},
      {{{"LANG", "ja_JP.eucJP"}}, "ja"},
      {{{"LANG", "cs_CZ"}}, "cs"},
      {{{"LANG", "C"}}, "en"},
      {{{"LANG", "C.UTF-8"}}, "en"},
      {{{"LANG", "POSIX"}}, "en"},
      {{{"LANG", "pt_BR.UTF-8"}}, "en"},
      {{{"LANG", "en_GB.UTF-8"}}, "en"},
      // the first set and non-empty of LC_ALL, LC_MESSAGES, LANG
      {{{"LC_ALL", "it_IT"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "fr_FR"}}, "it"},
      {{{"LC_MESSAGES", "de_DE"}, {"LANG", "fr_FR"}}, "de"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "fr_FR"}}, "fr"},
      // C in LC_ALL still wins: the user asked for no translation
      {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, "en"},
      // VELTANE_LANG overrides them, in either spelling
      {{{"VELTANE_LANG", "de"}, {"LC_ALL", "fr_FR"}}, "de"},
      {{{"VELTANE_LANG", "zh-TW"}}, "zh-TW"},
      {{{"VELTANE_LANG", "ua"}}, "ua"},
      {{{"VELTANE_LANG", "ja_JP.UTF-8"}}, "ja"},
      {{{"VELTANE_LANG", "en"}, {"LANG", "de_DE.UTF-8"}}, "en"},
      {{{"VELTANE_LANG", ""}, {"LANG", "cs_CZ"}}, "cs"},
      {{{"VELTANE_LANG", "klingon"}, {"LANG", "de_DE"}}, "en"},
  };
  for (const auto& [environment, expected] : cases) {
    std::string trace;
    for (const auto& [name, value] : environment) trace += name + "=" + value + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(locale_from_environment([&environment](const char* name) -> const char* {
                const auto found = environment.find(name);
                return found == environment.end() ? nullptr : found->second.c_str();
              }),
              expected);
  }
}

}  // namespace
}  // namespace veltane::locales
