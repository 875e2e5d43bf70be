// The parsed command line as plain values, so that only the parser's own source file sees CLI11: an
// installation request for the install layer, or one of the listings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "install/request.hpp"

namespace veltane::cli {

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

// What a successful parse asks for; a line without a subcommand is the empty installation request.
using CommandLine = std::variant<install::InstallRequest, GameVersionsCommand, LoaderVersionsCommand,
                                 IntermediaryGenerationsCommand>;

}  // namespace veltane::cli
