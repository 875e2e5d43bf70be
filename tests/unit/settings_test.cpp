// Service base addresses and network limits read from the environment.
#include <gtest/gtest.h>

#include "errors.hpp"
#include "support/scoped_env.hpp"
#include "settings.hpp"

namespace veltane::settings {
namespace {

using veltane::testing::ScopedEnv;

TEST(Settings, DefaultsWhenUnsetOrEmpty) {
  ScopedEnv env;
  for (const char* name : {"VELTANE_META_URL", "VELTANE_MANIFEST_URL", "VELTANE_LIBRARIES_URL",
                           "VELTANE_CONNECT_TIMEOUT", "VELTANE_STALL_TIMEOUT"}) {
    env.set(name, std::nullopt);
  }
  env.set("VELTANE_MAVEN_URL", "");
  EXPECT_EQ(meta_url(), "https://meta.veltanemc.net");
  EXPECT_EQ(manifest_url(), "https://versions.veltanemc.net");
  EXPECT_EQ(maven_url(), "https://maven.veltanemc.net");
  EXPECT_EQ(maven_release_url(), "https://maven.veltanemc.net/releases");
  EXPECT_EQ(maven_release_library_url(), "https://maven.veltanemc.net/releases/");
  EXPECT_EQ(libraries_url(), "https://libraries.minecraft.net");
  EXPECT_EQ(connect_timeout(), std::chrono::seconds(30));
  EXPECT_EQ(stall_timeout(), std::chrono::seconds(60));
}

TEST(Settings, BaseAddressesAreCheckedAndLoseTrailingSlashes) {
  struct Case {
    const char* value;
    const char* expected;  // nullptr: rejected
  };
  const Case cases[] = {
      {"https://127.0.0.1:8443", "https://127.0.0.1:8443"},
      {"https://127.0.0.1:8443/", "https://127.0.0.1:8443"},
      {"http://mirror.example//", "http://mirror.example"},
      {"HTTPS://Mirror.Example", "HTTPS://Mirror.Example"},
      {"https://127.0.0.1:8443/libraries/", "https://127.0.0.1:8443/libraries"},
      {"https://[::1]:8443", "https://[::1]:8443"},
      {"ftp://mirror.example", nullptr},
      {"mirror.example", nullptr},
      {"https://", nullptr},
      {"https:///path", nullptr},
      {"https://user:secret@mirror.example", nullptr},
      {"https://mirror.example?x=1", nullptr},
      {"https://mirror.example/#top", nullptr},
      {"https://mirror.example:", nullptr},
      {"https://mirror.example:0", nullptr},
      {"https://mirror.example:65536", nullptr},
      {"https://mirror.example:80x", nullptr},
      {"https://mirror example", nullptr},
      {"https://[::1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ScopedEnv env("VELTANE_META_URL", c.value);
    if (c.expected != nullptr) {
      EXPECT_EQ(meta_url(), c.expected);
    } else {
      try {
        meta_url();
        ADD_FAILURE() << "accepted";
      } catch (const InstallerError& error) {
        EXPECT_NE(std::string(error.what()).find("VELTANE_META_URL"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(std::string("\"") + c.value + "\""), std::string::npos)
            << error.what();
      }
    }
  }
}

TEST(Settings, EachAddressReadsItsOwnVariable) {
  ScopedEnv env;
  env.set("VELTANE_META_URL", "https://a.test");
  env.set("VELTANE_MANIFEST_URL", "https://b.test");
  env.set("VELTANE_MAVEN_URL", "https://c.test/");
  env.set("VELTANE_LIBRARIES_URL", "https://d.test/libraries");
  EXPECT_EQ(meta_url(), "https://a.test");
  EXPECT_EQ(manifest_url(), "https://b.test");
  EXPECT_EQ(maven_release_url(), "https://c.test/releases");
  EXPECT_EQ(maven_release_library_url(), "https://c.test/releases/");
  EXPECT_EQ(libraries_url(), "https://d.test/libraries");
}

TEST(Settings, TimeoutsAreWholePositiveSeconds) {
  struct Case {
    const char* value;
    long long expected;  // 0: rejected
  };
  const Case cases[] = {{"1", 1},   {"45", 45}, {"86400", 86400}, {"0", 0},     {"-5", 0},
                        {"1.5", 0}, {"10s", 0}, {" 10", 0},       {"86401", 0}, {"99999999999999999999", 0}};
  for (const char* variable : {"VELTANE_CONNECT_TIMEOUT", "VELTANE_STALL_TIMEOUT"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(variable) + "=" + c.value);
      ScopedEnv env(variable, c.value);
      auto read = [&] {
        return std::string(variable) == "VELTANE_STALL_TIMEOUT" ? stall_timeout() : connect_timeout();
      };
      if (c.expected != 0) {
        EXPECT_EQ(read(), std::chrono::seconds(c.expected));
      } else {
        try {
          read();
          ADD_FAILURE() << "accepted";
        } catch (const InstallerError& error) {
          EXPECT_NE(std::string(error.what()).find(variable), std::string::npos) << error.what();
        }
      }
    }
  }
}

}  // namespace
}  // namespace veltane::settings
