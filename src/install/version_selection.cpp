// Resolving the user's game version, loader kind and loader version against the services' lists.
#include "install/version_selection.hpp"

#include <algorithm>
#include <cctype>

#include "errors.hpp"
#include "locales/catalogue.hpp"
#include "net/request_plan.hpp"

namespace veltane::install {

namespace {

// Turns the texts given for game version, loader kind and loader version into records taken from
// the fetched lists, or throws an InstallerError that says why it cannot. The manifest and the
// intermediary table are requested together, then build_minecraft_information keeps the game
// versions that the table covers, and select_minecraft_version looks one of them up for a side.
// Table keys are a plain id or an id with a side suffix, as with_side builds it, so both the
// filter and the lookup have to try both forms.
std::string with_side(const std::string& id, services::Side side) {
  return id + "-" + std::string(services::side_text(side));
}

// A version with an entry for one side alone passes too, so that select_minecraft_version can
// later say which side it is for instead of calling it unsupported.
bool is_supported(const std::string& id,
                  const std::map<std::string, services::meta::IntermediaryVersion>& table) {
  return table.contains(id) || table.contains(with_side(id, services::Side::Client)) ||
         table.contains(with_side(id, services::Side::Server));
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  // Texts of different length are unequal. The casts matter because std::tolower is undefined for
  // the negative values a signed char can hold.
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

MinecraftInformation build_minecraft_information(
    std::vector<services::manifest::MinecraftVersion> manifest_versions,
    const std::vector<services::meta::IntermediaryVersion>& intermediaries, services::Generation generation) {
  MinecraftInformation information;
  information.generation = generation;
  // The table has to be complete before the filter below asks it. When a version is listed twice,
  // the later entry replaces the earlier one.
  for (const auto& intermediary : intermediaries)
    information.intermediary.insert_or_assign(intermediary.version, intermediary);
  for (auto& version : manifest_versions) {
    if (is_supported(version.id, information.intermediary))
      information.versions.push_back(std::move(version));
  }
  return information;
}

void explain_generation_failure(const InstallerError& error, services::Generation generation) {
  // Without a requested generation there is no number to blame, so the original failure goes on
  // unchanged.
  if (!generation) throw error;
  services::meta::IntermediaryGenerations known;
  try {
    known = services::meta::fetch_intermediary_generations();
  } catch (const InstallerError&) {
    throw error;  // the first failure is the one to report
  }
  // A generation the service knows failed for some other reason. With latest 2, a request for 2
  // rethrows the original error, while 3 gets the message below.
  if (*generation <= known.latest) throw error;
  // What to do first; the failed request after it, for whoever looks closer.
  throw InstallerError(
      locales::translate("selection.error.unknown_generation", {{"generation", std::to_string(*generation)},
                                                                {"latest", std::to_string(known.latest)},
                                                                {"stable", std::to_string(known.stable)},
                                                                {"error", error.what()}}));
}

void prefetch_minecraft_information(services::Generation generation) {
  net::prefetch(services::manifest::version_manifest_url(generation), net::json_document_limit);
  net::prefetch(services::meta::intermediary_versions_url(generation), net::json_document_limit);
}

MinecraftInformation get_minecraft_information(services::Generation generation) {
  // Both documents on their way together; read in this order all the same.
  prefetch_minecraft_information(generation);
  // A failure of either document ends in the catch, which needs no return because
  // explain_generation_failure never returns.
  try {
    auto manifest = services::manifest::fetch_version_manifest(generation);
    auto intermediaries = services::meta::fetch_intermediary_versions(generation);
    return build_minecraft_information(std::move(manifest.versions), intermediaries, generation);
  } catch (const InstallerError& error) {
    explain_generation_failure(error, generation);
  }
}

ResolvedMinecraftVersion select_minecraft_version(MinecraftInformation information,
                                                  const std::string& requested, services::Side side) {
  auto version =
      std::ranges::find(information.versions, requested, &services::manifest::MinecraftVersion::id);
  if (version != information.versions.end()) {
    const auto& table = information.intermediary;
    // The plain id wins over the suffixed one. If neither exists but the other side has an entry,
    // the error names that other side: a client request that finds just a server entry reports
    // server_only.
    auto intermediary = table.find(requested);
    if (intermediary == table.end()) intermediary = table.find(with_side(requested, side));
    if (intermediary == table.end() && table.contains(with_side(requested, services::other_side(side)))) {
      throw InstallerError(locales::translate_english_on_terminal(
          side == services::Side::Client ? "selection.error.server_only" : "selection.error.client_only",
          {{"version", requested}}));
    }
    if (intermediary != table.end()) {
      // Both iterators refer to elements inside information, so the two records are copied out
      // before information is moved into the result.
      auto game_version = *version;
      auto intermediary_version = intermediary->second;
      return {std::move(game_version), std::move(intermediary_version), std::move(information)};
    }
  }
  // Reached for an id that is not among the kept versions. A kept one has a plain, client or
  // server entry and was dealt with above.
  throw InstallerError(locales::translate_english_on_terminal("selection.error.unsupported_version",
                                                              {{"version", requested}}));
}

ResolvedMinecraftVersion get_minecraft_version(const InstallOptions& options, services::Side side) {
  return select_minecraft_version(get_minecraft_information(options.gen), options.minecraft_version, side);
}

std::optional<services::LoaderType> find_loader_type(const std::string& loader_type) {
  for (services::LoaderType type : services::all_loader_types) {
    if (equals_ignoring_case(loader_type, services::loader_id(type))) return type;
  }
  return std::nullopt;
}

services::LoaderType get_loader_type(const std::string& loader_type) {
  if (const auto type = find_loader_type(loader_type)) return *type;
  throw InstallerError(locales::translate_english_on_terminal("selection.error.unsupported_loader_type"));
}

services::meta::LoaderVersion get_loader_version(const std::string& requested,
                                                 const std::vector<services::meta::LoaderVersion>& versions) {
  // "latest" and "stable" are matched exactly, case included; "Latest" would be looked up as a
  // version text.
  if (requested == "latest") {
    if (versions.empty()) {
      throw InstallerError(locales::translate_english_on_terminal("selection.error.no_loader_versions"));
    }
    return versions.front();
  }
  // The newest version that is no beta, as the window preselects and the listing's "Available" line shows:
  // what a server and its players' clients agree on.
  if (requested == "stable") {
    // An empty list also ends here, with the error about no stable version.
    auto stable = std::ranges::find_if(versions, &services::meta::LoaderVersion::is_stable);
    if (stable == versions.end()) {
      throw InstallerError(locales::translate_english_on_terminal("selection.error.no_stable_loader_version"));
    }
    return *stable;
  }
  // Whole texts are compared, so "0.15" does not find "0.15.3", but a beta can be chosen by its
  // full text.
  auto version = std::ranges::find(versions, requested, &services::meta::LoaderVersion::version);
  if (version == versions.end()) {
    throw InstallerError(locales::translate_english_on_terminal("selection.error.unknown_loader_version",
                                                                {{"version", requested}}));
  }
  return *version;
}

}  // namespace veltane::install
