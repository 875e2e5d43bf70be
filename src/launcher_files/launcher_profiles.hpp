// Makes an installed loader version selectable in the official launcher by editing its profiles file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "services/loader_type.hpp"
#include "services/manifest.hpp"

namespace veltane::launcher_files {

// The Microsoft Store launcher's file wins over the classic one when both exist.
inline constexpr const char* microsoft_store_profiles_file = "launcher_profiles_microsoft_store.json";
inline constexpr const char* profiles_file = "launcher_profiles.json";

// Fails, naming the file the launcher would create and saying what to do, when the folder has no profiles
// file yet (the launcher has never been started there).
void require_profiles_file(const std::filesystem::path& game_dir);

// Adds the profile "Veltane Gen<N> <Loader> <version>" pointing at `profile_id`, or re-points the one
// stored under that key. The file is replaced as a whole only on success; every failure leaves it
// exactly as it was. When another program (the launcher) rewrites the file between our read and our
// replace, the edit is made again on its version; a second such change is an error that leaves the
// file as that program wrote it. `before_replace` runs after each edit, just before the replacement (a
// place for tests to play that program).
void update_profiles(const std::filesystem::path& game_dir, const std::string& profile_id,
                     const services::manifest::MinecraftVersion& game_version,
                     services::LoaderType loader_type, std::uint32_t generation,
                     const std::function<void()>& before_replace = {});

}  // namespace veltane::launcher_files
