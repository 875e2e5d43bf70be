// What each installer asks the services for once the selection is known, started ahead of need into the
// run's request plan (net/request_plan.hpp) so that independent requests are in flight together. Each
// installer calls its function before its first fetch and then fetches in its own order, so only the
// moment a request goes out changes: every URL here is one that the installer asks for when it
// succeeds, and the run's end cancels what an earlier failure leaves unneeded.
#pragma once

#include <filesystem>

#include "install/install_selection.hpp"
#include "install/request.hpp"

namespace veltane::install {

// With the run, before the selection: the Wendle requests, which depend on no selection, so that what
// their answers name (the checksum file named by the version) is not a round trip later still.
enum class WendleNeeds { version, version_and_checksum, version_checksum_and_file };
void prefetch_wendle(WendleNeeds needs);

// Before the selection, in the order the selection reads them: the chosen loader's versions, the game
// manifest, the intermediary table and the generations record (without --gen). With `installing` also
// what the installers read next that needs none of their answers, so that it does not wait a round trip
// behind them: the library list under the game version as typed. The intermediary table names the
// game as typed for nearly every version; when it does not, that answer is not used and the installer
// asks for the list under the table's name, as it would have anyway.
void prefetch_selection(const InstallOptions& options, bool installing);

// The client's Wendle requests: its version and, once that has come, its checksum file and its file; not
// the file where a version entry in the game folder `game_dir` already has a wendle.jar, which the
// checksum may prove to be the one to keep (the loader entry's name is known only later, from its profile).
void prefetch_client_wendle(const std::filesystem::path& game_dir);
// The stable generation (without --gen), the vanilla launch JSON, the loader's profile JSON and its
// library list; with Wendle its requests (prefetch_client_wendle).
void prefetch_client(const InstallSelection& selection, const std::filesystem::path& game_dir);
// As the client, but the Wendle version instead of its file (asked even without Wendle), and the
// library list also under the game version's id.
void prefetch_instance(const InstallSelection& selection);
// The stable generation (without --gen), the server JSON and its library list, the Wendle version and
// its checksum file (when included) and the version details (when the server jar is downloaded). The
// Wendle file is not: it goes straight to a file once the version has named it.
void prefetch_server(const InstallSelection& selection, bool download_server);

}  // namespace veltane::install
