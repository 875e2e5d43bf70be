// What every installer receives from the installation driver: the resolved versions and choices.
#pragma once

#include "services/generation.hpp"
#include "services/loader_type.hpp"
#include "services/manifest.hpp"
#include "services/meta.hpp"

namespace veltane::actions {

struct InstallSelection {
  net::manifest::MinecraftVersion game_version;         // its id is shown and names files
  net::meta::IntermediaryVersion intermediary_version;  // "metadata game version": its version names
                                                        // the game in metadata-service paths
  net::meta::LoaderVersion loader_version;
  net::LoaderType loader_type = net::LoaderType::Fabric;
  net::Generation generation;  // --gen, when given
  bool include_wendle = true;
};

}  // namespace veltane::actions
