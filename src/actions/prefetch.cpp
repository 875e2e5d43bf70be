// The requests each installer is known to make, started early.
#include "actions/prefetch.hpp"

#include "net/maven.hpp"
#include "net/request_plan.hpp"

namespace veltane::actions {
namespace {

// Starts requests early for the client, instance and server installers, each of which has its own
// entry point here. All three share this helper for the launch document and the library list,
// which differ by side only in the launch document's URL. The generations list is requested only
// when the selection carries no generation, the same condition under which the client installer
// fetches it.
void prefetch_launch_json(const InstallSelection& selection, net::Side side) {
  const std::string& game = selection.intermediary_version.version;
  if (!selection.generation) net::prefetch(net::meta::intermediary_generations_url());
  net::prefetch(net::meta::launch_json_url(game, selection.loader_type, selection.loader_version.version,
                                           selection.generation, side));
  net::prefetch(net::meta::profile_libraries_url(game, selection.generation));
}

}  // namespace

void prefetch_client(const InstallSelection& selection) {
  net::prefetch(selection.game_version.url);
  prefetch_launch_json(selection, net::Side::Client);
  // Follows the client installer's own condition, so the jar is not requested when it will not be
  // installed.
  if (selection.include_wendle) net::prefetch(net::maven::latest_file_url(net::maven::wendle_artifact));
}

void prefetch_instance(const InstallSelection& selection) {
  net::prefetch(selection.game_version.url);
  prefetch_launch_json(selection, net::Side::Client);
  net::prefetch(net::maven::latest_version_url(net::maven::wendle_artifact));
  net::prefetch(net::meta::profile_libraries_url(selection.game_version.id, selection.generation));
}

void prefetch_server(const InstallSelection& selection, bool download_server) {
  prefetch_launch_json(selection, net::Side::Server);
  if (selection.include_wendle) net::prefetch(net::maven::latest_version_url(net::maven::wendle_artifact));
  // The game version's details are requested only when the server itself is to be downloaded.
  if (download_server) net::prefetch(selection.game_version.details);
}

}  // namespace veltane::actions
