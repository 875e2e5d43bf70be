// The name shared by the launcher profile and the instance: "Veltane Gen<N> <Loader> <game version>".
#pragma once

#include <cstdint>
#include <string>

#include "services/loader_type.hpp"

namespace veltane::launcher_files {

inline std::string profile_name(std::uint32_t generation, services::LoaderType loader_type,
                                const std::string& game_version_id) {
  return "Veltane Gen" + std::to_string(generation) + " " + std::string(services::display_name(loader_type)) +
         " " + game_version_id;
}

}  // namespace veltane::launcher_files
