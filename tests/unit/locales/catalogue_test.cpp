// The message catalogue: lookup with fallback, substitution, and that every locale is complete.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string_view>
#include <thread>

#include "locales/catalogue.hpp"

namespace veltane::locales {
namespace {

std::multiset<std::string> placeholders(const std::string& text) {
  static const std::regex pattern(R"(%\{[A-Za-z0-9_]+\})");
  std::multiset<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator();
       ++it) {
    found.insert(it->str());
  }
  return found;
}

TEST(Catalogue, EveryLocaleHasTheEnglishKeysAndPlaceholders) {
  const auto& all = catalogue();
  const auto& english = all.at("en");
  for (const std::string locale : {"cs", "de", "en", "fr", "it", "ja", "ua", "zh-CN", "zh-TW"}) {
    SCOPED_TRACE(locale);
    ASSERT_TRUE(all.contains(locale));
    const auto& table = all.at(locale);
    for (const auto& [key, text] : english) {
      SCOPED_TRACE(key);
      ASSERT_TRUE(table.contains(key));
      EXPECT_EQ(placeholders(table.find(key)->second), placeholders(text));
    }
    EXPECT_EQ(table.size(), english.size());
    EXPECT_EQ(table.find("_version")->second, "1");
  }
}

TEST(Catalogue, LookupFallsBackThroughShorterLocalesToEnglish) {
  EXPECT_EQ(try_translate("en", "client.info.done"), "Done!");
  EXPECT_EQ(try_translate("pt-BR", "client.info.done"), "Done!");
  EXPECT_EQ(try_translate("de-AT-x-x", "language_name"), try_translate("de", "language_name"));
  EXPECT_EQ(try_translate("en", "no.such.key"), std::nullopt);
  EXPECT_EQ(translate("no.such.key"), "no.such.key");
}

TEST(Catalogue, SubstitutionFillsKnownPlaceholdersOnce) {
  struct Case {
    std::string text;
    Arguments arguments;
    std::string expected;
  };
  const Case cases[] = {
      {"%{a} and %{b}", {{"a", "1"}, {"b", "2"}}, "1 and 2"},
      {"%{a} and %{missing}", {{"a", "1"}}, "1 and %{missing}"},
      {"%{a}", {{"a", "%{b}"}, {"b", "2"}}, "%{b}"},
      {"%{a}", {{"unused", "x"}, {"a", "1"}}, "1"},
      {"100% {a} %{a", {{"a", "1"}}, "100% {a} %{a"},
      {"%%{a}%", {{"a", "1"}}, "%1%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(substitute(c.text, c.arguments), c.expected) << c.text;
  }
}

TEST(Catalogue, TranslateFillsTheInstallationLine) {
  EXPECT_EQ(translate("client.info.installation_start", {{"version", "1.8.9"},
                                                         {"loader", "Fabric"},
                                                         {"loader_version", "0.16.10"},
                                                         {"destination", "/home/u/.minecraft"}}),
            "Installing client for 1.8.9 using Fabric Loader 0.16.10 to /home/u/.minecraft");
  EXPECT_EQ(translate("client.info.installation_start",
                      {{"version", "1.8.9"}, {"loader", "Fabric"}, {"loader_version", "0.16.10"}}),
            "Installing client for 1.8.9 using Fabric Loader 0.16.10 to %{destination}");
}

// The window's own wording where the terminal's names an option; the terminal's fixed English texts.
TEST(Catalogue, TheWindowHasItsOwnWordingWhereTheTerminalNamesAnOption) {
  const Arguments path{{"path", "/g/launcher_profiles.json"}};
  set_current_locale("de");
  EXPECT_NE(translate("client.error.start_launcher_once", path).find("-p false"), std::string::npos);
  EXPECT_EQ(translate_english_on_terminal("gui.status.interrupted"), "Installation interrupted.");
  set_wording(Wording::window);
  const std::string window = translate("client.error.start_launcher_once", path);
  EXPECT_EQ(window.find("-p false"), std::string::npos) << window;
  // The check box by its label in that language.
  EXPECT_NE(window.find("„" + translate("gui.checkbox.generate_profile") + "“"), std::string::npos) << window;
  EXPECT_EQ(translate("server.info.next_step_without_game_jar").find("--download-minecraft"),
            std::string::npos);
  // Keys without a window text of their own, and the fixed English texts, in the window's language.
  EXPECT_EQ(translate("client.info.done"), "Fertig!");
  EXPECT_EQ(translate_english_on_terminal("gui.status.interrupted"), "Installation abgebrochen.");
  set_wording(Wording::terminal);
  set_current_locale("en");
}

// Every non-English text reads as that language: no English sentence outside product names and what a player
// sees as typed (paths, file names, commands). Each text may reach the window.
TEST(Catalogue, NoEnglishSentenceInAnotherLanguage) {
  // Words that are English and no word of the other eight languages.
  static const std::regex english(
      "\\b(the|and|is|are|were|could|cannot|can't|couldn't|failed|does|doesn't|with|from|have|has|this|that|"
      "which|your|you|please|should|would|unable|found|missing|there|when|into|been|only|than|because|while|"
      "of|for|not|error|folder|directory|downloading|installing|installed|started|give|choose|named|untick|"
      "ticked)\\b",
      std::regex::icase);
  // Product names and what is shown as typed, removed before looking.
  static const std::regex kept(
      "%\\{[a-z_]+\\}|Veltane Standard Libraries|java -jar|[A-Za-z0-9_.-]+\\.(jar|json|crt|exe)|"
      "[A-Z_]*DISPLAY|SSL_CERT_(FILE|DIR)|wl-clipboard");
  for (const auto& [locale, table] : catalogue()) {
    if (locale == "en") continue;
    for (const auto& [key, text] : table) {
      const std::string looked_at = std::regex_replace(text, kept, " ");
      EXPECT_FALSE(std::regex_search(looked_at, english)) << locale << " " << key << ": " << text;
    }
  }
}

// French wants a no-break space before : ; ! ? and inside « » (U+00A0, or the narrow U+202F); a plain space
// there lets the line break before the sign, and none at all is English typography. A colon inside an
// address needs none.
TEST(Catalogue, FrenchHasNoBreakSpacesWhereItsTypographyWantsThem) {
  const std::string nbsp = "\u00a0";
  const std::string narrow = "\u202f";
  const auto space_before = [&](const std::string& text, std::size_t at) {
    const std::string before = text.substr(0, at);
    return before.ends_with(nbsp) || before.ends_with(narrow);
  };
  for (const auto& [key, text] : catalogue().at("fr")) {
    SCOPED_TRACE(key + ": " + text);
    for (const std::string sign : {";", "!", "?", "»", ": "}) {
      for (auto at = text.find(sign); at != std::string::npos; at = text.find(sign, at + 1)) {
        EXPECT_TRUE(space_before(text, at)) << "before " << sign;
      }
    }
    for (auto at = text.find("«"); at != std::string::npos; at = text.find("«", at + 1)) {
      const std::string after = text.substr(at + std::string("«").size());
      EXPECT_TRUE(after.starts_with(nbsp) || after.starts_with(narrow)) << "after «";
    }
  }
}

// The window switches the language while its worker translates progress lines: every lookup gets one
// locale's whole text, and a view of an earlier current locale stays valid.
TEST(Catalogue, TheLocaleSwitchesWhileAnotherThreadTranslates) {
  const std::string_view before = current_locale();
  std::jthread reader([] {
    for (int i = 0; i < 2000; ++i) {
      const std::string text = translate("gui.button.install");
      ASSERT_TRUE(text == "Install" || text == "Installieren") << text;
    }
  });
  for (int i = 0; i < 2000; ++i) set_current_locale(i % 2 == 0 ? "de" : "en");
  reader.join();
  set_current_locale("de");
  EXPECT_EQ(translate("gui.button.install"), "Installieren");
  EXPECT_EQ(before, "en");
  set_current_locale("en");
  EXPECT_EQ(current_locale(), "en");
}

}  // namespace
}  // namespace veltane::locales
