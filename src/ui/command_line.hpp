// The parsed command line as plain values, so that only the parser's own source file sees CLI11.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace veltane::ui {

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

struct GameVersionsCommand {
  std::optional<std::uint32_t> gen;
  bool show_snapshots = false;
  bool show_historical = false;
  bool json = false;  // one JSON document instead of the text lines
};

struct LoaderVersionsCommand {
  bool show_betas = false;
  std::string loader_type = "fabric";
  std::optional<std::uint32_t> gen;
  bool json = false;
};

struct IntermediaryGenerationsCommand {
  bool json = false;
};

// At most one subcommand is present after a successful parse.
struct CommandLine {
  std::optional<ClientCommand> client;
  std::optional<MmcCommand> mmc;
  std::optional<ServerCommand> server;
  std::optional<GameVersionsCommand> game_versions;
  std::optional<LoaderVersionsCommand> loader_versions;
  std::optional<IntermediaryGenerationsCommand> intermediary_generations;
};

}  // namespace veltane::ui
