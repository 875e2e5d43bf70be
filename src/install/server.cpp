// Dedicated server installation: libraries in parallel, the launch archive, the game server jar; and
// starting the installed server as a child process.
#include "install/server.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "archive/jar_manifest.hpp"
#include "archive/zip_reader.hpp"
#include "errors.hpp"
#include "files/file_name.hpp"
#include "files/leftovers.hpp"
#include "files/read_file.hpp"
#include "files/temporary_file.hpp"
#include "install/installation_record.hpp"
#include "install/launch_archive.hpp"
#include "install/library_cleanup.hpp"
#include "install/prefetch.hpp"
#include "locales/catalogue.hpp"
#include "net/http.hpp"
#include "net/parallel_downloads.hpp"
#include "net/present_file.hpp"
#include "net/request_plan.hpp"
#include "net/verified_download.hpp"
#include "os/file.hpp"
#include "os/process.hpp"
#include "resources/resources.hpp"
#include "runtime/background_tasks.hpp"
#include "runtime/interrupt.hpp"
#include "services/manifest.hpp"
#include "services/maven.hpp"
#include "services/maven_coordinates.hpp"
#include "services/meta.hpp"
#include "text/path_text.hpp"
#include "text/printable.hpp"
#include "text/utf8.hpp"

namespace veltane::install::server {
namespace fs = std::filesystem;
using locales::translate;
using text::Json;

namespace {

constexpr std::string_view wendle_jar_prefix = "wendle-";
constexpr std::string_view jar_suffix = ".jar";

constexpr std::string_view fabric_launch_main_class =
    "net.fabricmc.loader.launch.server.FabricServerLauncher";

// Why the server JSON cannot be used: one catalogue key, no placeholders.
[[noreturn]] void fail(std::string_view key) {
  throw InstallerError(translate(key));
}

locales::Arguments installation_arguments(const InstallSelection& selection, const fs::path& entered_dir) {
  return {{"version", selection.game_version.id},
          {"loader", std::string(services::display_name(selection.loader_type))},
          {"loader_version", selection.loader_version.version},
          {"destination", entered_dir.string()}};
}

// The loaders keep remapped game jars there; they would be stale for another loader or game version.
void remove_loader_caches(const fs::path& canonical_dir) {
  for (const char* name : {".fabric", ".quilt"}) {
    const fs::path cache = canonical_dir / name;
    std::error_code error;
    if (!fs::exists(cache, error)) continue;
    const fs::file_status status = filesystem_call([&] { return fs::symlink_status(cache); });
    // A recursive directory delete refuses anything but a folder (or a link, which it unlinks).
    if (!fs::is_directory(status) && !fs::is_symlink(status)) throw InstallerError::from_errno(ENOTDIR);
    filesystem_call([&] { return fs::remove_all(cache); });
  }
}

struct LaunchClasses {
  std::string launch_main_class;
  std::string loader_main_class;  // Fabric only
};

LaunchClasses main_classes(const Json& server_json, services::LoaderType type) {
  const char* member = type == services::LoaderType::Quilt ? "launcherMainClass" : "mainClass";
  auto found = server_json.find(member);
  if (found == server_json.end() || !found->is_string()) fail("server.error.could_not_find_main_class_entry");
  if (type == services::LoaderType::Quilt) return {found->get<std::string>(), {}};
  return {std::string(fabric_launch_main_class), found->get<std::string>()};
}

std::vector<std::string> jvm_arguments(const Json& server_json) {
  std::vector<std::string> arguments;
  auto section = server_json.find("arguments");
  if (section == server_json.end() || !section->is_object()) return arguments;
  auto jvm = section->find("jvm");
  if (jvm == section->end() || !jvm->is_array()) return arguments;
  for (const Json& argument : *jvm) {
    if (argument.is_string()) arguments.push_back(argument.get<std::string>());
  }
  return arguments;
}

const std::string* string_member(const Json& element, const char* name) {
  if (!element.is_object()) return nullptr;
  auto found = element.find(name);
  if (found == element.end() || !found->is_string()) return nullptr;
  return found->get_ptr<const std::string*>();
}

services::maven::MavenVersion decode_maven_version(const std::string& url, const std::string& body) {
  try {
    return text::decode<services::maven::MavenVersion>(text::parse_json_strict(body));
  } catch (const text::DecodeError& error) {
    net::throw_decode_error(url, error);
  }
}

// A library entry may carry the size of its file (as the metadata service's newer documents do); a body
// beyond that is cut off. Without one, the cap for library jars applies.
net::BodyLimit library_limit(const Json& library) {
  auto size = library.find("size");
  if (size != library.end() && size->is_number_unsigned()) {
    return net::published_size(size->get<std::uint64_t>(), "net.kind.library_jar");
  }
  return net::library_jar_limit;
}

// The strongest digest the library's entry publishes, if any. A published value that is no digest of its
// kind makes the entry unusable: the jar could not be checked as the document asks.
std::optional<net::Checksum> published_checksum(const Json& library, const std::string& name) {
  constexpr std::pair<const char*, net::HashAlgorithm> members[] = {{"sha512", net::HashAlgorithm::sha512},
                                                                    {"sha256", net::HashAlgorithm::sha256},
                                                                    {"sha1", net::HashAlgorithm::sha1},
                                                                    {"md5", net::HashAlgorithm::md5}};
  for (const auto& [member, algorithm] : members) {
    const std::string* value = string_member(library, member);
    if (value == nullptr) continue;
    std::optional<net::Checksum> checksum = net::parse_digest(algorithm, *value);
    if (!checksum) {
      throw InstallerError(locales::translate("server.error.not_a_digest",
                                              {{"name", text::printable(name)},
                                               {"member", member},
                                               {"hash", std::string(net::hash_name(algorithm))}}));
    }
    return checksum;
  }
  return std::nullopt;
}

// One library entry of the server document, as much of it as the installation uses: read while the
// document is parsed, checked once all of it is (in the document's order, after its other members).
struct LibraryEntry {
  std::optional<std::string> name;
  std::optional<std::string> url;
  net::BodyLimit limit;
  std::optional<net::Checksum> checksum;
  std::exception_ptr unusable_checksum;
};

LibraryEntry library_entry(const Json& library) {
  LibraryEntry entry;
  if (const std::string* name = string_member(library, "name")) entry.name = *name;
  if (const std::string* url = string_member(library, "url")) entry.url = *url;
  if (!library.is_object()) return entry;
  entry.limit = library_limit(library);
  try {
    entry.checksum = published_checksum(library, entry.name.value_or(""));
  } catch (const InstallerError&) {
    entry.unusable_checksum = std::current_exception();
  }
  return entry;
}

// One library jar to download, checked against what the document publishes for it, else against the
// checksum file its repository keeps beside it. Where it goes is its entry of the class path.
struct PlannedDownload {
  std::string url;
  net::BodyLimit limit;
  std::optional<net::Checksum> checksum;

  // The document publishes neither a digest nor a size.
  bool needs_checksum_file() const { return !checksum && !limit.published; }
  // The file at `destination` is the one the download would write, as its digest (and its size, when
  // published) proves: an installation again or an update leaves it as it is.
  bool is_present_at(const fs::path& destination) const {
    return checksum && net::present_file_matches(destination, *checksum,
                                                 limit.published ? std::optional(limit.bytes) : std::nullopt);
  }
};

std::string progress_name(const fs::path& path) {
  std::string name = path.filename().string();
  return name.empty() ? "??.jar" : name;
}

// The progress lines of the downloads, one as each is written, in the order they finish.
class DownloadProgress {
 public:
  DownloadProgress(const runtime::Progress& progress, std::size_t count)
      : progress_(progress), count_(count) {}

  void written(const fs::path& path) {
    ++done_;
    progress_.report(0.2F + 0.5F * static_cast<float>(done_) / static_cast<float>(count_),
                     translate("server.info.downloaded_library", {{"name", progress_name(path)},
                                                                  {"num", std::to_string(done_)},
                                                                  {"lib_count", std::to_string(count_)}}));
  }
  // Reports what has finished so far, so that finished downloads are not kept while thousands more start.
  void report_finished(net::ParallelDownloads& downloads) {
    while (std::optional<fs::path> path = downloads.finished()) written(*path);
  }
  std::size_t done() const { return done_; }

 private:
  const runtime::Progress& progress_;
  std::size_t count_;
  std::size_t done_ = 0;
};

// Checksum files are asked for this many libraries ahead of the one whose download starts next: in
// parallel, but not all at once.
constexpr std::size_t checksum_lookahead = 32;

void prefetch_checksum_files(const std::vector<PlannedDownload>& planned, std::size_t index) {
  if (index >= planned.size() || !planned[index].needs_checksum_file()) return;
  services::maven::prefetch_checksum_files(services::maven::checksum_files_beside(planned[index].url));
}

// Starts every library download, each with its checksum; a library without one in the document waits
// for its repository's checksum file (404 for both: taken unchecked) while the earlier ones download.
// A jar already in place that its checksum proves is kept instead.
void start_library_downloads(std::vector<PlannedDownload>& planned,
                             const std::vector<std::string>& class_path, const fs::path& server_dir,
                             net::ParallelDownloads& downloads, DownloadProgress& progress) {
  for (std::size_t index = 0; index < std::min(checksum_lookahead, planned.size()); ++index)
    prefetch_checksum_files(planned, index);
  for (std::size_t index = 0; index < planned.size(); ++index) {
    prefetch_checksum_files(planned, index + checksum_lookahead);
    PlannedDownload& download = planned[index];
    if (download.needs_checksum_file()) {
      try {
        download.checksum =
            services::maven::find_checksum_beside(download.url, [&downloads](const std::string& url) {
              // Asked for once, by this library alone: the run's plan need not keep the answer.
              return downloads.take_if_present(url, net::checksum_file_limit);
            });
      } catch (const InstallerError& error) {
        throw InstallerError(translate("server.error.library_failed", {{"error", error.what()}}));
      }
    }
    fs::path destination = server_dir / os::path_from_utf8(class_path[index]);
    if (download.is_present_at(destination)) {
      downloads.keep(destination);
    } else {
      downloads.start(std::move(download.url), std::move(destination), download.limit,
                      std::move(download.checksum));
    }
    progress.report_finished(downloads);
  }
}

}  // namespace

void check_wendle_version(std::string_view version) {
  files::require_plain_file_name(version, "files.subject.wendle_version",
                                 wendle_jar_prefix.size() + jar_suffix.size());
}

std::string loader_jar_main_class(const fs::path& jar) {
  const std::string bytes = files::read_file(jar);
  if (!archive::is_zip_archive(bytes)) {
    std::error_code ignored;
    fs::remove(jar, ignored);
    throw InstallerError(locales::translate("server.error.not_a_jar", {{"path", os::utf8_of(jar)}}));
  }
  return archive::read_jar_manifest_attribute_from_bytes(bytes, "Main-Class");
}

namespace {

// A library's download address: its repository URL and its Maven path joined by exactly one "/", whether
// or not the URL ends with one (the metadata edit gives the intermediary library's URL without it).
std::string library_url(std::string_view url, std::string_view relative_path) {
  std::string joined(url);
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += relative_path;
  return joined;
}

// The Fabric loader's library, whose jar names the class that launches it. The written behaviour is an
// unanchored match, which is what a substring search does.
constexpr std::string_view fabric_loader_library = "net.fabricmc:fabric-loader:";

constexpr std::string_view libraries_folder = "libraries";

// What the server document asks for, read in full before the first download starts; compact, since a
// document may list twenty thousand libraries.
struct ServerDocument {
  LaunchClasses classes;
  std::vector<std::string> jvm_args;
  std::optional<std::string> loader_library;  // the Fabric loader's library name
  std::vector<PlannedDownload> libraries;
  // Relative to the server folder, "/"-separated: the i-th library is written to the i-th entry. The
  // class path follows the server JSON's order, then Wendle: it decides which of two classes of the same
  // name wins, and the same inputs give the same archive, whatever order the downloads finish in.
  std::vector<std::string> class_path;
  std::optional<fs::path> wendle_jar;
  std::optional<std::string> wendle_version;
};

// Makes the folder the user named, when missing, checks that files can be made in it, and returns where it
// really is.
fs::path prepare_folder(const InstallSelection& selection, const fs::path& entered_dir,
                        const runtime::Progress& progress) {
  filesystem_call([&] {
    if (!fs::exists(entered_dir)) fs::create_directories(entered_dir);
  });
  progress.report(
      0.1F, translate("server.info.starting_installation", installation_arguments(selection, entered_dir)));
  const fs::path canonical_dir = filesystem_call([&] { return fs::canonical(entered_dir); });
  files::require_new_files_allowed(canonical_dir);
  return canonical_dir;
}

ServerDocument read_server_document(const InstallSelection& selection, const runtime::Progress& progress) {
  const services::LoaderType type = selection.loader_type;
  // Each library is kept as the little that is used of it while the document is parsed.
  std::vector<LibraryEntry> entries;
  const Json server_json = services::meta::fetch_launch_json(
                               selection.intermediary_version.version, type, selection.loader_version.version,
                               selection.generation, services::Side::Server,
                               [&entries](Json&& library) { entries.push_back(library_entry(library)); })
                               .second;
  progress.report(0.2F, translate("server.info.installing_libraries"));

  if (!server_json.is_object()) fail("server.error.wrong_type_from_endpoint");
  ServerDocument document;
  document.classes = main_classes(server_json, type);
  document.jvm_args = jvm_arguments(server_json);
  auto libraries = server_json.find("libraries");
  if (libraries == server_json.end() || !libraries->is_array()) fail("server.error.no_libraries");

  // Every name is checked before the first download starts: a name that is no path inside the libraries
  // folder fails the installation as its download would, but with nothing written.
  std::optional<InstallerError> unusable_name;
  document.libraries.reserve(entries.size());
  document.class_path.reserve(entries.size() + 1);
  for (LibraryEntry& library : entries) {
    if (!library.name) fail("server.error.no_library_name");
    if (!library.url) fail("server.error.no_library_url");
    const std::string& name = *library.name;
    if (name.find(fabric_loader_library) != std::string::npos) document.loader_library = name;
    try {
      const std::string relative = services::split_artifact(name);
      if (library.unusable_checksum) std::rethrow_exception(library.unusable_checksum);
      document.libraries.push_back(
          {library_url(*library.url, relative), library.limit, std::move(library.checksum)});
      document.class_path.push_back(fmt::format("{}/{}", libraries_folder, relative));
    } catch (const InstallerError& error) {
      if (!unusable_name) unusable_name = error;
    }
    library = LibraryEntry{};
  }
  if (unusable_name)
    throw InstallerError(translate("server.error.library_failed", {{"error", unusable_name->what()}}));
  return document;
}

// Starts every library download (each checked: start_library_downloads), then Wendle's once its
// version is known (kept, like a library, when the jar in place matches its checksum).
void start_downloads(net::ParallelDownloads& downloads, ServerDocument& document,
                     const InstallSelection& selection, const fs::path& server_dir,
                     DownloadProgress& progress) {
  start_library_downloads(document.libraries, document.class_path, server_dir, downloads, progress);
  document.libraries = {};
  if (!selection.include_wendle) return;

  const std::string version_url = services::maven::latest_version_url(services::maven::wendle_artifact);
  const auto version =
      decode_maven_version(version_url, downloads.fetch(version_url, net::json_document_limit));
  check_wendle_version(version.version);
  const std::string wendle_jar = fmt::format("{}/net/veltanemc/wendle/{}{}{}", libraries_folder,
                                             wendle_jar_prefix, version.version, jar_suffix);
  document.wendle_jar = server_dir / os::path_from_utf8(wendle_jar);
  document.wendle_version = version.version;
  document.class_path.push_back(wendle_jar);
  // The library downloads keep going while the checksum is looked up.
  std::optional<net::Checksum> checksum = services::maven::find_published_checksum(
      services::maven::wendle_artifact, version.version, [&downloads](const std::string& url) {
        return downloads.fetch_if_present(url, net::checksum_file_limit);
      });
  if (checksum && net::present_file_matches(*document.wendle_jar, *checksum)) {
    downloads.keep(*document.wendle_jar);
    return;
  }
  downloads.start(services::maven::latest_file_url(services::maven::wendle_artifact), *document.wendle_jar,
                  net::library_jar_limit, std::move(checksum));
}

// Waits for every download, reporting each in completion order.
void join_downloads(net::ParallelDownloads& downloads, DownloadProgress& progress,
                    const runtime::Progress& run) {
  while (downloads.pending() > 0) {
    fs::path written;
    try {
      written = downloads.next();
    } catch (const InstallerError& error) {
      throw InstallerError(translate("server.error.library_failed", {{"error", error.what()}}));
    } catch (const std::exception& error) {
      throw InstallerError(translate("server.error.libraries_failed", {{"error", error.what()}}));
    }
    progress.written(written);
  }
  run.report(0.8F,
             translate("server.info.downloaded_libraries", {{"lib_count", std::to_string(progress.done())}}));
}

// Fabric's launch class is the one its loader jar names, once the jar is there.
void read_loader_main_class(ServerDocument& document, const fs::path& libraries_dir) {
  if (!document.loader_library) return;
  document.classes.launch_main_class =
      loader_jar_main_class(libraries_dir / services::split_artifact(*document.loader_library));
}

// The last use of the document: its class path moves into the archive's inputs.
void write_server_launch_archive(const InstallSelection& selection, ServerDocument& document,
                                 const fs::path& canonical_dir, const InstallationRecord& record) {
  filesystem_call([&] {
    if (!fs::exists(canonical_dir)) fs::create_directories(canonical_dir);
  });
  write_launch_archive(LaunchArchiveInputs{.loader_type = selection.loader_type,
                                           .game_version = selection.game_version.id,
                                           .server_dir = canonical_dir,
                                           .class_path = std::move(document.class_path),
                                           .wendle_jar = document.wendle_jar,
                                           .launch_main_class = document.classes.launch_main_class,
                                           .loader_main_class = document.classes.loader_main_class,
                                           .jvm_args = document.jvm_args,
                                           .launcher_archive = resources::server_launcher_jar,
                                           .extra_attributes = record_attributes(record)});
}

void download_game_jar(const InstallSelection& selection, const fs::path& canonical_dir,
                       const runtime::Progress& progress) {
  progress.report(0.9F, translate("server.info.downloading_server_jar"));
  const auto details = services::manifest::fetch_version_details(selection.game_version);
  const services::manifest::VersionDownload& server_jar = details.downloads.for_side(services::Side::Server);
  const fs::path destination = canonical_dir / "server.jar";
  const std::optional<net::Checksum> published = net::parse_digest(net::HashAlgorithm::sha1, server_jar.sha1);
  if (published && net::present_file_matches(destination, *published, server_jar.size)) return;
  net::download_verified(server_jar.url, destination, {server_jar.sha1, server_jar.size},
                         net::server_jar_limit);
}

}  // namespace

namespace {

bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && !error;
}

// The manifest of the launch archive at `archive`, when there is one that reads.
std::optional<InstalledServer> installed_server(const fs::path& archive) {
  if (!is_file(archive)) return std::nullopt;
  try {
    return read_installed_server(archive::read_jar_manifest(archive));
  } catch (const InstallerError&) {
    return std::nullopt;
  }
}

// The libraries that the installation being replaced recorded as written and that neither the new one
// nor the other loader's installation in the folder names. Read before the archive is replaced.
std::vector<std::string> libraries_to_remove(const fs::path& canonical_dir, services::LoaderType type,
                                             const std::vector<std::string>& new_class_path) {
  const auto replaced = installed_server(launch_archive_path(canonical_dir, type));
  if (!replaced || !replaced->record) return {};
  std::vector<std::vector<std::string>> still_used;
  for (const services::LoaderType other : services::all_loader_types) {
    if (other == type) continue;
    if (auto installed = installed_server(launch_archive_path(canonical_dir, other)))
      still_used.push_back(std::move(installed->class_path));
  }
  return obsolete_libraries(replaced->class_path, new_class_path, still_used);
}

}  // namespace

InstallationRecord requested_record(const InstallSelection& selection) {
  return InstallationRecord{
      .game_version = selection.game_version.id,
      .loader_type = selection.loader_type,
      .loader_version = selection.loader_version.version,
      .generation = selection.generation ? *selection.generation
                                         : services::meta::fetch_intermediary_generations().stable,
      .wendle = selection.include_wendle,
      .wendle_version = std::nullopt,
  };
}

void install_path(const InstallSelection& selection, const fs::path& entered_dir, bool download_server,
                  const runtime::Progress& progress) {
  const fs::path canonical_dir = prepare_folder(selection, entered_dir, progress);
  remove_loader_caches(canonical_dir);
  prefetch_server(selection, download_server);
  const fs::path libraries_dir = canonical_dir / libraries_folder;
  ServerDocument document = read_server_document(selection, progress);
  // Cancels whatever is still running when a later step fails.
  net::ParallelDownloads downloads;
  DownloadProgress download_progress(progress,
                                     document.libraries.size() + (selection.include_wendle ? 1 : 0));
  start_downloads(downloads, document, selection, canonical_dir, download_progress);
  join_downloads(downloads, download_progress, progress);
  read_loader_main_class(document, libraries_dir);
  InstallationRecord record = requested_record(selection);
  record.wendle_version = document.wendle_version;
  const std::vector<std::string> unused =
      libraries_to_remove(canonical_dir, selection.loader_type, document.class_path);
  write_server_launch_archive(selection, document, canonical_dir, record);
  // Only once the new installation's archive is in place: a failure before leaves the old one whole.
  remove_libraries(canonical_dir, unused);
  if (download_server) download_game_jar(selection, canonical_dir, progress);
  // A killed run may have left partial downloads and a temporary launch archive; only the folders this
  // installation writes are searched, never the server's worlds.
  files::remove_leftovers(canonical_dir, files::Depth::folder_only);
  files::remove_leftovers(libraries_dir, files::Depth::with_subfolders);
}

namespace {

// The game asks its admin to accept its EULA on the first start: the server then writes eula.txt and
// stops. The installer never accepts it for them; it says so until the file says it is accepted.
bool eula_accepted(const fs::path& folder) {
  try {
    const std::string text = files::read_file(folder / "eula.txt");
    return text.find("eula=true") != std::string::npos;
  } catch (const InstallerError&) {
    return false;
  }
}

std::string with_eula_step(std::string line, const fs::path& folder) {
  if (eula_accepted(folder)) return line;
  const std::string eula = translate("server.info.eula_step", {{"dir", text::path_text(folder)}});
  if (line.empty()) return eula;
  return line + " " + eula;
}

}  // namespace

std::string install(const InstallSelection& selection, const fs::path& server_dir, bool download_server,
                    const runtime::Progress& progress) {
  install_path(selection, server_dir, download_server, progress);
  progress.report(1.0F, translate("server.info.installed", installation_arguments(selection, server_dir)));

  const fs::path folder = filesystem_call([&] { return fs::canonical(server_dir); });
  const locales::Arguments arguments{
      {"dir", text::path_text(folder)},
      {"jar", os::utf8_of(launch_archive_path(server_dir, selection.loader_type).filename())},
      {"version", selection.game_version.id}};
  // Without the game's own jar the launcher can only fail, with a Java stack trace.
  std::error_code error;
  if (!fs::is_regular_file(folder / "server.jar", error)) {
    return translate("server.info.next_step_without_game_jar", arguments);
  }
  return with_eula_step(translate("server.info.next_step", arguments), folder);
}

namespace {

// Why the folder's installation is not the one to start: nothing when it is the one `requested` names
// (asked for only when there is a record to compare it with) and complete; otherwise one line saying why
// it is installed again, empty when there is no installation of this loader at all.
template <class Requested>
std::optional<std::string> reason_to_install(const fs::path& launch_archive, const Requested& requested) {
  if (!is_file(launch_archive)) return std::string();
  const fs::path folder = launch_archive.parent_path();
  const auto incomplete = [](const std::string& file) {
    return translate("server.info.reinstalling_incomplete", {{"file", file}});
  };
  const std::optional<InstalledServer> installed = installed_server(launch_archive);
  if (!installed) return incomplete(os::utf8_of(launch_archive.filename()));
  const InstallationRecord wanted = requested();
  if (!installed->record) {
    return translate("server.info.reinstalling_unrecorded",
                     {{"loader", std::string(services::display_name(wanted.loader_type))},
                      {"loader_version", wanted.loader_version}});
  }
  if (std::string reason = reinstall_reason(*installed->record, wanted); !reason.empty()) return reason;
  // A failed or interrupted installation, or files removed or emptied since: the server could not start.
  for (const std::string& entry : installed->class_path) {
    if (!is_archive_file(folder / os::path_from_utf8(entry))) return incomplete(entry);
  }
  if (!is_archive_file(folder / "server.jar")) return incomplete("server.jar");
  return std::nullopt;
}

// The package suggests a Java runtime rather than pulling one in for everyone.
constexpr std::string_view install_java_hint =
#ifdef _WIN32
    "Install a Java runtime, or give its java.exe with --java.";
#else
    "Install a Java runtime (on Debian and Ubuntu: sudo apt install default-jre-headless), or give its java "
    "with --java.";
#endif

// Starts `program` (looked up on PATH when it has no folder part) in `working_dir` with inherited streams.
os::ChildProcess spawn(const std::string& program, const std::vector<std::string>& arguments,
                       const fs::path& working_dir) {
  try {
    return os::ChildProcess::start(program, arguments, working_dir);
  } catch (const std::system_error& error) {
    const bool on_path = !os::path_from_utf8(program).has_parent_path();
    if (error.code().value() == ENOENT) {
      throw InstallerError(on_path ? fmt::format("Java was not found: there is no \"{}\" on the PATH. {}",
                                                 program, install_java_hint)
                                   : fmt::format("Java was not found at {}.", program));
    }
    throw InstallerError(fmt::format("Java could not be started from {}: {}", program,
                                     InstallerError::from_errno(error.code().value()).what()));
  }
}

// The server's exit status, or 128 + N when signal N ended it (as shells report it), so that service
// managers and scripts see a crashed server as one. Nothing when it cannot be waited for.
std::optional<int> wait_for_server(os::ChildProcess& server) {
  // Ctrl-C and SIGTERM now stop the server, which the installer outlives.
  runtime::interrupt::ForwardToChild forwarding(server.id());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return server.wait();
}

}  // namespace

InstallationReport install_and_run(const InstallSelection& selection, const fs::path& server_dir,
                                   const std::optional<fs::path>& java,
                                   const std::optional<std::vector<std::string>>& java_args,
                                   const runtime::Progress& progress) {
  const fs::path launch_archive = launch_archive_path(server_dir, selection.loader_type);
  progress.report(0.0F, "Checking for present server installation...");
  const std::optional<std::string> reason =
      reason_to_install(launch_archive, [&selection] { return requested_record(selection); });
  InstallationReport report;
  if (reason) {
    if (!reason->empty()) progress.report(0.0F, *reason);
    install_path(selection, server_dir, true, progress);
    // Under a service manager progress lines are not shown: the report (the journal) says it again.
    report.result = InstallationResult::Installed;
    report.next_step = *reason;
    if (!eula_accepted(server_dir)) {
      if (!report.next_step.empty()) report.next_step += '\n';
      report.next_step +=
          translate("server.info.eula_step",
                    {{"dir", text::path_text(filesystem_call([&] { return fs::canonical(server_dir); }))}});
    }
  }
  progress.report(0.95F, translate("server.info.launching"));

  std::string program = "java";
  if (java) {
    // A relative path with a folder part means the installer's working directory, not the server's. The
    // path goes on as given, also when it is no UTF-8 (on Linux a path is bytes).
    program =
        os::utf8_of(java->has_parent_path() ? filesystem_call([&] { return fs::absolute(*java); }) : *java);
  }
  const fs::path resolved_archive = filesystem_call([&] { return fs::canonical(launch_archive); });
  std::vector<std::string> arguments;
  if (java_args) arguments = *java_args;
  arguments.insert(arguments.end(), {"-jar", resolved_archive.string(), "nogui"});

  auto server = std::make_shared<os::ChildProcess>(spawn(program, arguments, server_dir));
  runtime::spawn_background_task([server] { return wait_for_server(*server); });
  return report;
}

}  // namespace veltane::install::server
