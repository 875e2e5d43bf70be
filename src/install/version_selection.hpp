// Turns --minecraft-version, --loader-type and --loader-version into concrete records.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "errors.hpp"
#include "install/request.hpp"
#include "services/generation.hpp"
#include "services/loader_type.hpp"
#include "services/manifest.hpp"
#include "services/meta.hpp"

namespace veltane::install {

struct MinecraftInformation {
  std::vector<services::manifest::MinecraftVersion> versions;  // supported ones, manifest order
  services::Generation generation;
  std::map<std::string, services::meta::IntermediaryVersion> intermediary;  // keyed by "version"
};

struct ResolvedMinecraftVersion {
  services::manifest::MinecraftVersion game_version;
  services::meta::IntermediaryVersion intermediary_version;
  MinecraftInformation information;
};

// Rethrows a failed fetch for `generation`; when the service does not know that generation (it is beyond
// the latest one), the error says which generations it has. Costs one request, and only on failure.
[[noreturn]] void explain_generation_failure(const InstallerError& error, services::Generation generation);

MinecraftInformation get_minecraft_information(services::Generation generation);
// Starts the two documents get_minecraft_information reads (the manifest, then the intermediary table).
void prefetch_minecraft_information(services::Generation generation);
// The selection rules on already fetched documents, exposed for tests.
MinecraftInformation build_minecraft_information(
    std::vector<services::manifest::MinecraftVersion> manifest_versions,
    const std::vector<services::meta::IntermediaryVersion>& intermediaries, services::Generation generation);

ResolvedMinecraftVersion get_minecraft_version(const InstallOptions& options, services::Side side);
ResolvedMinecraftVersion select_minecraft_version(MinecraftInformation information,
                                                  const std::string& requested, services::Side side);

// The loader type named (in any case), or nothing for a name that is none.
std::optional<services::LoaderType> find_loader_type(const std::string& loader_type);
// As find_loader_type, but an unknown name is an InstallerError.
services::LoaderType get_loader_type(const std::string& loader_type);
// "latest": the first listed version, whatever its stability; "stable": the first that is no beta (no "-"
// in its text); anything else: the version with exactly that text.
services::meta::LoaderVersion get_loader_version(const std::string& requested,
                                                 const std::vector<services::meta::LoaderVersion>& versions);

}  // namespace veltane::install
