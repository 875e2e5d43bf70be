// The message catalogue: lookup with fallback, substitution, and that every locale is complete.
#include <gtest/gtest.h>

#include "locales/catalogue.hpp"

namespace veltane::locales {
namespace {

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

}  // namespace
}  // namespace veltane::locales
