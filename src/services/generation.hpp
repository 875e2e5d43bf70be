// Intermediary generations and installation sides, shared by the service modules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltane::services {

// The user's --gen choice; absent means "the service's stable generation" where a number is needed.
using Generation = std::optional<std::uint32_t>;

// "gen" followed by the number in decimal, as used in paths and names.
inline std::string generation_segment(std::uint32_t generation) {
  return "gen" + std::to_string(generation);
}

enum class Side { Client, Server };

constexpr std::string_view side_text(Side side) {
  return side == Side::Client ? "client" : "server";
}
constexpr Side other_side(Side side) {
  return side == Side::Client ? Side::Server : Side::Client;
}

}  // namespace veltane::services
