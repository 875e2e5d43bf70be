// What every installer receives from the installation driver: the resolved versions and choices.
#pragma once

#include "net/generation.hpp"
#include "net/loader_type.hpp"
#include "net/manifest.hpp"
#include "net/meta.hpp"

namespace veltane::actions {

struct InstallSelection {
  net::manifest::MinecraftVersion game_version;          // its id is shown and names files
  net::meta::IntermediaryVersion intermediary_version;   // "metadata game version": its version names
                                                         // the game in metadata-service paths
  net::meta::LoaderVersion loader_version;
  net::LoaderType loader_type = net::LoaderType::Fabric;
  net::Generation generation;  // --gen, when given
  bool include_wendle = true;
};

}  // namespace veltane::actions
