// Default directories: home present or absent, standard vs Flatpak game directory, working directory,
// and the "/" fallback for paths that are not UTF-8.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "install/default_folders.hpp"

namespace veltane::install {
namespace {
namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class TemporaryDirectory {
 public:
  // mkdtemp replaces the six X characters in place, so the pattern must be a writable string that
  // outlives the call. The path is stored after success; when the constructor throws, the
  // destructor does not run and nothing is removed.
  TemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "veltane-locations-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor, which would
  // end the test program.
  ~TemporaryDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Relative on purpose: with a leading slash, operator/ would drop the home directory and yield
// this path alone.
const char* const flatpak_suffix = ".var/app/com.mojang.Minecraft/.minecraft";

TEST(DotMinecraftLocation, PicksStandardUnlessOnlyTheFlatpakDirectoryExists) {
  struct Case {
    const char* name;
    bool standard_exists;
    bool flatpak_exists;
    bool expect_flatpak;
  };
  const Case cases[] = {
      {"neither", false, false, false},
      {"standard only", true, false, false},
      {"both", true, true, false},
      {"flatpak only", false, true, true},
  };
  for (const auto& c : cases) {
    // A new home for each row, so a directory created for one case cannot decide the next.
    TemporaryDirectory home;
    if (c.standard_exists) fs::create_directories(home.path() / ".minecraft");
    if (c.flatpak_exists) fs::create_directories(home.path() / flatpak_suffix);
    const fs::path expected = c.expect_flatpak ? home.path() / flatpak_suffix : home.path() / ".minecraft";
    // A working directory is passed in every row, which shows that a known home takes precedence
    // even when neither directory exists.
    EXPECT_EQ(dot_minecraft_location(home.path(), fs::path("/srv/x")), expected.string()) << c.name;
  }
}

TEST(DotMinecraftLocation, AnyEntryCountsNotOnlyDirectories) {
  TemporaryDirectory home;
  // Creates the parents but not the last component, so that the next step can put a plain file in
  // the place of the game directory.
  fs::create_directories(home.path() / ".var/app/com.mojang.Minecraft");
  {
    std::FILE* file = std::fopen((home.path() / flatpak_suffix).c_str(), "w");
    // Must stop the test here, since closing a null stream is undefined.
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  EXPECT_EQ(dot_minecraft_location(home.path(), std::nullopt), (home.path() / flatpak_suffix).string());
}

TEST(DotMinecraftLocation, WithoutHomeFallsBackToWorkingDirectoryThenRoot) {
  EXPECT_EQ(dot_minecraft_location(std::nullopt, fs::path("/srv/x")), "/srv/x");
  EXPECT_EQ(dot_minecraft_location(std::nullopt, std::nullopt), "/");
}

TEST(CurrentAndServerLocation, WorkingDirectoryWinsOverHomeWhichWinsOverRoot) {
  struct Case {
    std::optional<fs::path> home;
    std::optional<fs::path> cwd;
    std::string mmc;
    std::string server;
  };
  // The server directory is the chosen base plus "server", so the root fallback gives "/server"
  // and not "//server".
  const Case cases[] = {
      {fs::path("/home/u"), fs::path("/srv/x"), "/srv/x", "/srv/x/server"},
      {std::nullopt, fs::path("/srv/x"), "/srv/x", "/srv/x/server"},
      {fs::path("/home/u"), std::nullopt, "/home/u", "/home/u/server"},
      {std::nullopt, std::nullopt, "/", "/server"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(current_location(c.home, c.cwd), c.mmc);
    EXPECT_EQ(server_location(c.home, c.cwd), c.server);
  }
}

TEST(Locations, NonUtf8PathsFallBackToRoot) {
  // The byte e9 opens a three-byte UTF-8 sequence, but the path ends there; ff, used below, cannot
  // occur in UTF-8 at all.
  const fs::path bad_cwd("/srv/caf\xe9");
  const fs::path bad_home("/home/\xff\xfe");
  EXPECT_EQ(current_location(std::nullopt, bad_cwd), "/");
  EXPECT_EQ(server_location(std::nullopt, bad_cwd), "/");  // not "/server"
  EXPECT_EQ(dot_minecraft_location(bad_home, std::nullopt), "/");
  EXPECT_EQ(dot_minecraft_location(std::nullopt, bad_cwd), "/");
  // Valid multi-byte names pass unchanged.
  EXPECT_EQ(current_location(std::nullopt, fs::path("/srv/caf\xc3\xa9")), "/srv/caf\xc3\xa9");
}

// The system lookups: HOME from the environment and the process's working directory.
TEST(Locations, SystemLookupsUseHomeAndWorkingDirectory) {
  TemporaryDirectory home;
  TemporaryDirectory work;
  fs::create_directories(home.path() / flatpak_suffix);
  const char* saved_home = std::getenv("HOME");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string saved_home_value = saved_home == nullptr ? "" : saved_home;
  const fs::path saved_cwd = fs::current_path();
  ::setenv("HOME", home.path().c_str(), 1);
  // The working directory and HOME belong to the whole process, so both are changed just around
  // the lookup.
  fs::current_path(work.path());

  const auto directories = default_directories();
  const std::string cwd = fs::current_path().string();  // canonical form of the temporary directory

  // Restored before the expectations and before the temporary directories are removed, so later
  // tests do not start in a deleted directory.
  fs::current_path(saved_cwd);
  // An unset HOME is not the same as an empty one, so it has to be unset again rather than set to
  // the saved empty text.
  if (saved_home == nullptr) {
    ::unsetenv("HOME");
  } else {
    ::setenv("HOME", saved_home_value.c_str(), 1);
  }

  // The client path keeps HOME as it was given, while the other two start from the canonical
  // working directory, which differs if the temporary path runs through a symbolic link.
  EXPECT_EQ(directories.client, (home.path() / flatpak_suffix).string());
  EXPECT_EQ(directories.mmc, cwd);
  EXPECT_EQ(directories.server, cwd + "/server");
}

}  // namespace
}  // namespace veltane::install
