// Version folder names from remote documents must stay one plain component below "versions".
#include <gtest/gtest.h>

#include "launcher_files/version_entry_name.hpp"

namespace veltane::actions {
namespace {

TEST(PlainPathComponent, AcceptsOnlySinglePlainNames) {
  const std::pair<std::string_view, bool> cases[] = {
      {"1.8.9-gen2", true}, {"fabric-loader-0.16.9-1.8.9", true},
      {"..x", true},        {"a..b", true},
      {".hidden", true},    {"", false},
      {".", false},         {"..", false},
      {"../x", false},      {"a/b", false},
      {"/", false},         {"a\\b", false},
      {"..\\x", false},     {"x/", false},
  };
  for (const auto& [name, plain] : cases) EXPECT_EQ(is_plain_path_component(name), plain) << name;
}

}  // namespace
}  // namespace veltane::actions
