// The message catalogue: lookup with fallback, substitution, and that every locale is complete.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "locales/catalogue.hpp"

namespace veltane::locales {
namespace {

// Collects the placeholders of a text in a multiset: order does not count, as a translation may
// move them, but repetition does, so using one twice where English uses it once is a difference.
std::multiset<std::string> placeholders(const std::string& text) {
  // The pattern needs the closing brace, so an unfinished "%{a" is not collected. Being static, it
  // is compiled once for all calls.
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
  // A fixed count, so adding or removing an English message means changing this number too.
  EXPECT_EQ(english.size(), 104U);
  for (const std::string locale : {"cs", "de", "en", "fr", "it", "ja", "ua", "zh-CN", "zh-TW"}) {
    SCOPED_TRACE(locale);
    ASSERT_TRUE(all.contains(locale));
    const auto& table = all.at(locale);
    for (const auto& [key, text] : english) {
      SCOPED_TRACE(key);
      ASSERT_TRUE(table.contains(key));
      EXPECT_EQ(placeholders(table.find(key)->second), placeholders(text));
    }
    // Every English key was found above, so equal sizes also rule out extra keys that English
    // lacks.
    EXPECT_EQ(table.size(), english.size());
    EXPECT_EQ(table.find("_version")->second, "1");
  }
}

TEST(Catalogue, LookupFallsBackThroughShorterLocalesToEnglish) {
  EXPECT_EQ(try_translate("en", "client.info.done"), "Done!");
  // No Portuguese table is among the locales listed above, so the lookup ends at English.
  EXPECT_EQ(try_translate("pt-BR", "client.info.done"), "Done!");
  // The last part is dropped at each step: de-AT-x-x, de-AT-x, de-AT, then de, which has the key.
  EXPECT_EQ(try_translate("de-AT-x-x", "language_name"), try_translate("de", "language_name"));
  EXPECT_EQ(try_translate("en", "no.such.key"), std::nullopt);
  // translate() returns the key itself where try_translate() reports nullopt, so a caller always
  // has some text to show.
  EXPECT_EQ(translate("no.such.key"), "no.such.key");
}

TEST(Catalogue, SubstitutionFillsKnownPlaceholdersOnce) {
  struct Case {
    std::string text;
    Arguments arguments;
    std::string expected;
  };
  // Inserted values are not scanned again: a becomes "%{b}" and stays so although b has a value.
  // Unknown or unclosed placeholders remain as written, unused arguments are ignored, and a
  // percent sign outside a placeholder is plain text.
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
  // A missing argument leaves its placeholder visible in the message and does not raise an error.
  EXPECT_EQ(translate("client.info.installation_start",
                      {{"version", "1.8.9"}, {"loader", "Fabric"}, {"loader_version", "0.16.10"}}),
            "Installing client for 1.8.9 using Fabric Loader 0.16.10 to %{destination}");
}

}  // namespace
}  // namespace veltane::locales
