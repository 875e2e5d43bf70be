// What a front end asks the installation driver (install/driver.hpp) to do: one installation mode with its
// options as plain values. The command line builds it in one place (cli/command_tree.cpp); a graphical front
// end fills the same structs from its fields.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace veltane::install {

// Options shared by client, mmc and server.
struct InstallOptions {
  std::optional<std::uint32_t> gen;
  std::string minecraft_version;
  std::string loader_type = "fabric";  // as the user typed it; matched without regard to case
  std::string loader_version = "latest";
  bool exclude_wendle = false;
};

struct ClientRequest {
  std::filesystem::path dir;
  bool generate_profile = true;
  InstallOptions install;
};

struct MmcRequest {
  std::filesystem::path dir;
  bool generate_zip = true;
  bool copy_profile_path = false;
  InstallOptions install;
};

struct ServerRunRequest {
  std::optional<std::string> args;  // Java arguments, split at every single space
  std::optional<std::filesystem::path> java;
};

struct ServerRequest {
  std::filesystem::path dir;
  bool download_minecraft = false;
  std::optional<ServerRunRequest> run{};
  InstallOptions install;
};

// One installation request; std::monostate asks for nothing, and nothing is installed.
using InstallRequest = std::variant<std::monostate, ClientRequest, MmcRequest, ServerRequest>;

}  // namespace veltane::install
