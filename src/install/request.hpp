// What the front end asks the installation driver to do: one install subcommand's options as plain values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace veltane::install {

// Options shared by client, mmc and server.
struct InstallOptions {
  std::optional<std::uint32_t> gen;
  std::string minecraft_version;
  std::string loader_type = "fabric";  // as the user typed it; matched without regard to case
  std::string loader_version = "latest";
  bool exclude_wendle = false;
};

struct ClientCommand {
  std::filesystem::path dir;
  bool generate_profile = true;
  InstallOptions install;
};

struct MmcCommand {
  std::filesystem::path dir;
  bool generate_zip = true;
  bool copy_profile_path = false;
  InstallOptions install;
};

struct ServerRunCommand {
  std::optional<std::string> args;  // Java arguments, split at every single space
  std::optional<std::filesystem::path> java;
};

struct ServerCommand {
  std::filesystem::path dir;
  bool download_minecraft = false;
  std::optional<ServerRunCommand> run;
  InstallOptions install;
};

// One installation request: at most one mode is set; none means there is nothing to install.
struct InstallRequest {
  std::optional<ClientCommand> client;
  std::optional<MmcCommand> mmc;
  std::optional<ServerCommand> server;
};

}  // namespace veltane::install
