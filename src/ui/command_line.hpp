// The parsed command line as plain values, so that only the parser's own source file sees CLI11.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "install/request.hpp"

namespace veltane::ui {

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
  std::optional<install::ClientCommand> client;
  std::optional<install::MmcCommand> mmc;
  std::optional<install::ServerCommand> server;
  std::optional<GameVersionsCommand> game_versions;
  std::optional<LoaderVersionsCommand> loader_versions;
  std::optional<IntermediaryGenerationsCommand> intermediary_generations;
};

}  // namespace veltane::ui
