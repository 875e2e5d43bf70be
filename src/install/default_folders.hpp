// Default folders of the three installation modes, resolved on every start so that a front end shows real
// paths (the help pages, a folder picker): the launcher's game folder, the working folder, "server" below it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace veltane::install {

// The user's home directory: $HOME when set and non-empty, else the user database; nothing when neither
// knows.
std::optional<std::filesystem::path> home_directory();
// The process's working directory; nothing when it cannot be determined (for example, it was removed).
std::optional<std::filesystem::path> working_directory();

// Each returns text (the parser takes defaults as text) and falls back to "/" rather than failing, so the
// command tree can always be built. The overloads with parameters take the lookups as values for tests.
std::string dot_minecraft_location(const std::optional<std::filesystem::path>& home,
                                   const std::optional<std::filesystem::path>& cwd);
std::string current_location(const std::optional<std::filesystem::path>& home,
                             const std::optional<std::filesystem::path>& cwd);
std::string server_location(const std::optional<std::filesystem::path>& home,
                            const std::optional<std::filesystem::path>& cwd);

std::string dot_minecraft_location();  // client: the official launcher's game directory
std::string current_location();        // mmc: the working directory
std::string server_location();         // server: "server" below the working directory

struct DefaultDirectories {
  std::string client;
  std::string mmc;
  std::string server;
};

DefaultDirectories default_directories();

}  // namespace veltane::install
