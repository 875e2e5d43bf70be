// The supported mod loaders.
#pragma once

#include <array>
#include <string_view>

namespace veltane::services {

enum class LoaderType { Fabric = 0, Quilt = 1 };

inline constexpr std::array<LoaderType, 2> all_loader_types{LoaderType::Fabric, LoaderType::Quilt};

// "fabric" / "quilt": the loader id used in URLs.
constexpr std::string_view loader_id(LoaderType type) {
  return type == LoaderType::Fabric ? "fabric" : "quilt";
}
// "fabric-loader" / "quilt-loader": the loader artifact used in URLs.
constexpr std::string_view loader_artifact(LoaderType type) {
  return type == LoaderType::Fabric ? "fabric-loader" : "quilt-loader";
}
// "Fabric" / "Quilt": the name shown to users and used in profile names.
constexpr std::string_view display_name(LoaderType type) {
  return type == LoaderType::Fabric ? "Fabric" : "Quilt";
}

}  // namespace veltane::services
