// What every installer receives from the installation driver: the resolved versions and choices.
#pragma once

#include "services/generation.hpp"
#include "services/loader_type.hpp"
#include "services/manifest.hpp"
#include "services/meta.hpp"

namespace veltane::install {

struct InstallSelection {
  services::manifest::MinecraftVersion game_version;         // its id is shown and names files
  services::meta::IntermediaryVersion intermediary_version;  // "metadata game version": its version names
                                                             // the game in metadata-service paths
  services::meta::LoaderVersion loader_version;
  services::LoaderType loader_type = services::LoaderType::Fabric;
  services::Generation generation;  // --gen, when given
  bool include_wendle = true;
};

}  // namespace veltane::install
