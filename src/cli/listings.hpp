// The three listing commands: the install layer's listings (install/listings.hpp) printed on standard
// output, as text lines or as one JSON document.
#pragma once

#include "cli/command_line.hpp"

namespace veltane::cli {

void print_game_versions(const GameVersionsCommand& command);
void print_loader_versions(const LoaderVersionsCommand& command);
void print_intermediary_generations(const IntermediaryGenerationsCommand& command);

}  // namespace veltane::cli
