// The requests each installer is known to make, started early.
#include "install/prefetch.hpp"

#include <system_error>

#include "install/version_selection.hpp"

#include "net/http.hpp"
#include "net/request_plan.hpp"
#include "services/maven.hpp"
#include "services/meta.hpp"

namespace veltane::install {
namespace {

void prefetch_document(const std::string& url, net::RequestPlan::Then then = {}) {
  net::prefetch(url, net::json_document_limit, std::move(then));
}

void prefetch_launch_json(const InstallSelection& selection, services::Side side) {
  const std::string& game = selection.intermediary_version.version;
  if (!selection.generation) prefetch_document(services::meta::intermediary_generations_url());
  prefetch_document(services::meta::launch_json_url(
      game, selection.loader_type, selection.loader_version.version, selection.generation, side));
  prefetch_document(services::meta::profile_libraries_url(game, selection.generation));
}

bool wendle_jar_in_some_entry(const std::filesystem::path& versions) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(versions, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (std::filesystem::exists(it->path() / "wendle.jar", ignored)) return true;
  }
  return false;
}

}  // namespace

void prefetch_selection(const InstallOptions& options, bool installing) {
  // Only the chosen loader's list: the other one's trouble must not break this installation.
  if (const auto type = find_loader_type(options.loader_type))
    services::meta::prefetch_loader_versions(options.gen, *type);
  prefetch_minecraft_information(options.gen);
  // A server run compares the installed generation with it, so it is asked for either way.
  if (!options.gen) prefetch_document(services::meta::intermediary_generations_url());
  if (!installing) return;
  prefetch_document(services::meta::profile_libraries_url(options.minecraft_version, options.gen));
}

void prefetch_wendle(WendleNeeds needs) {
  const std::string version_url = services::maven::latest_version_url(services::maven::wendle_artifact);
  if (needs == WendleNeeds::version) {
    prefetch_document(version_url);
    return;
  }
  // Once the version has come: the checksum files beside that release (each further one only where the one
  // before is absent), and the file. The file's address names no version, but it is written last; asked
  // with the first requests, it would be one answer too many for a new HTTP/2 connection's first window
  // (the server's first ten packets hold about four small answers, one more waits a round trip for the
  // window to open: bench/README.md). Over HTTP/1.1 it costs nothing measurable: what a host speaks is known
  // only after its first handshake, which the first requests wait for anyway.
  const bool with_file = needs == WendleNeeds::version_checksum_and_file;
  prefetch_document(version_url, [with_file](const net::RequestPlan::Answer& answer) {
    const auto version =
        text::decode<services::maven::MavenVersion>(text::parse_json_strict(answer.body)).version;
    services::maven::prefetch_checksum_files(
        services::maven::checksum_files(services::maven::wendle_artifact, version));
    if (with_file)
      net::prefetch(services::maven::latest_file_url(services::maven::wendle_artifact),
                    net::library_jar_limit);
  });
}

void prefetch_client_wendle(const std::filesystem::path& game_dir) {
  // A jar in place is compared with the checksum first: its file is asked for only if it differs.
  prefetch_wendle(wendle_jar_in_some_entry(game_dir / "versions") ? WendleNeeds::version_and_checksum
                                                                  : WendleNeeds::version_checksum_and_file);
}

void prefetch_client(const InstallSelection& selection, const std::filesystem::path& game_dir) {
  prefetch_document(selection.game_version.url);
  prefetch_launch_json(selection, services::Side::Client);
  if (selection.include_wendle) prefetch_client_wendle(game_dir);
}

void prefetch_instance(const InstallSelection& selection) {
  prefetch_document(selection.game_version.url);
  prefetch_launch_json(selection, services::Side::Client);
  prefetch_wendle(WendleNeeds::version);
  prefetch_document(services::meta::profile_libraries_url(selection.game_version.id, selection.generation));
}

void prefetch_server(const InstallSelection& selection, bool download_server) {
  prefetch_launch_json(selection, services::Side::Server);
  if (selection.include_wendle) prefetch_wendle(WendleNeeds::version_and_checksum);
  if (download_server) prefetch_document(selection.game_version.details);
}

}  // namespace veltane::install
