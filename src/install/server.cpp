// Dedicated server installation: libraries in parallel, the launch archive, the game server jar; and
// starting the installed server as a child process.
#include "install/server.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <memory>
#include <regex>
#include <string_view>
#include <system_error>
#include <thread>

#include "archive/jar_manifest.hpp"
#include "archive/zip_reader.hpp"
#include "errors.hpp"
#include "fs/file_name.hpp"
#include "fs/leftovers.hpp"
#include "fs/read_file.hpp"
#include "fs/temporary_file.hpp"
#include "install/launch_archive.hpp"
#include "install/prefetch.hpp"
#include "locales/catalogue.hpp"
#include "net/http.hpp"
#include "net/parallel_downloads.hpp"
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

template <class F>
auto filesystem_call(F&& call) {
  try {
    return call();
  } catch (const fs::filesystem_error& error) {
    throw InstallerError::from_filesystem(error);
  }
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
    return net::published_size(size->get<std::uint64_t>(), "library jar");
  }
  return net::library_jar_limit;
}

std::string progress_name(const fs::path& path) {
  std::string name = path.filename().string();
  return name.empty() ? "??.jar" : name;
}

}  // namespace

std::string library_url(std::string_view url, std::string_view relative_path) {
  std::string joined(url);
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += relative_path;
  return joined;
}

void check_wendle_version(std::string_view version) {
  veltane::fs::require_plain_file_name(version, "Wendle version",
                                       wendle_jar_prefix.size() + jar_suffix.size());
}

std::string loader_jar_main_class(const fs::path& jar) {
  const std::string bytes = veltane::fs::read_file(jar);
  if (!archive::is_zip_archive(bytes)) {
    std::error_code ignored;
    fs::remove(jar, ignored);
    throw InstallerError(
        fmt::format("The library {} is not a jar (no ZIP archive); it was removed from the libraries folder.",
                    os::utf8_of(jar)));
  }
  return archive::read_jar_manifest_attribute_from_bytes(bytes, "Main-Class");
}

void install_path(const InstallSelection& selection, const fs::path& entered_dir, bool download_server,
                  const runtime::Progress& progress) {
  const services::LoaderType type = selection.loader_type;

  filesystem_call([&] {
    if (!fs::exists(entered_dir)) fs::create_directories(entered_dir);
  });
  progress.report(
      0.1F, translate("server.info.starting_installation", installation_arguments(selection, entered_dir)));
  const fs::path canonical_dir = filesystem_call([&] { return fs::canonical(entered_dir); });
  veltane::fs::require_new_files_allowed(canonical_dir);
  remove_loader_caches(canonical_dir);
  prefetch_server(selection, download_server);

  const Json server_json = services::meta::fetch_launch_json(selection.intermediary_version.version, type,
                                                             selection.loader_version.version,
                                                             selection.generation, services::Side::Server)
                               .second;
  progress.report(0.2F, translate("server.info.installing_libraries"));

  if (!server_json.is_object()) fail("server.error.wrong_type_from_endpoint");
  LaunchClasses classes = main_classes(server_json, type);
  const std::vector<std::string> jvm_args = jvm_arguments(server_json);
  auto libraries = server_json.find("libraries");
  if (libraries == server_json.end() || !libraries->is_array()) fail("server.error.no_libraries");
  std::size_t library_count = libraries->size();

  static const std::regex fabric_loader_pattern(R"(net\.fabricmc:fabric-loader:.*)");
  const fs::path libraries_dir = canonical_dir / "libraries";
  std::optional<std::string> loader_library;
  // Every name is checked before the first download starts: a name that is no path inside the libraries
  // folder fails the installation as its download would, but with nothing written.
  struct PlannedDownload {
    std::string url;
    fs::path destination;
    net::BodyLimit limit;
  };
  std::vector<PlannedDownload> planned;
  std::optional<InstallerError> unusable_name;
  // The class path follows the server JSON's order, then Wendle: it decides which of two classes of the
  // same name wins, and the same inputs give the same archive, whatever order the downloads finish in.
  std::vector<fs::path> class_path;
  for (const Json& library : *libraries) {
    const std::string* name = string_member(library, "name");
    if (name == nullptr) fail("server.error.no_library_name");
    const std::string* url = string_member(library, "url");
    if (url == nullptr) fail("server.error.no_library_url");
    if (std::regex_search(*name, fabric_loader_pattern)) loader_library = *name;
    try {
      const std::string relative = services::split_artifact(*name);
      planned.push_back({library_url(*url, relative), libraries_dir / relative, library_limit(library)});
      class_path.push_back(planned.back().destination);
    } catch (const InstallerError& error) {
      if (!unusable_name) unusable_name = error;
    }
  }
  if (unusable_name)
    throw InstallerError(translate("server.error.library_failed", {{"error", unusable_name->what()}}));
  // Cancels whatever is still running when this function leaves early.
  net::ParallelDownloads downloads;
  for (auto& download : planned)
    downloads.start(std::move(download.url), std::move(download.destination), download.limit);

  std::optional<fs::path> wendle_jar;
  if (selection.include_wendle) {
    const std::string version_url = services::maven::latest_version_url(services::maven::wendle_artifact);
    const auto version =
        decode_maven_version(version_url, downloads.fetch(version_url, net::json_document_limit));
    check_wendle_version(version.version);
    wendle_jar = libraries_dir / "net/veltanemc/wendle" /
                 (std::string(wendle_jar_prefix) + version.version + std::string(jar_suffix));
    class_path.push_back(*wendle_jar);
    // The library downloads keep going while the checksum is looked up.
    std::optional<net::Checksum> checksum = services::maven::find_published_checksum(
        services::maven::wendle_artifact, version.version, [&downloads](const std::string& url) {
          return downloads.fetch_if_present(url, net::checksum_file_limit);
        });
    downloads.start(services::maven::latest_file_url(services::maven::wendle_artifact), *wendle_jar,
                    net::library_jar_limit, std::move(checksum));
    ++library_count;
  }

  // In completion order, for the progress lines only.
  std::vector<fs::path> downloaded;
  while (downloads.pending() > 0) {
    fs::path written;
    try {
      written = downloads.next();
    } catch (const InstallerError& error) {
      throw InstallerError(translate("server.error.library_failed", {{"error", error.what()}}));
    } catch (const std::exception& error) {
      throw InstallerError(translate("server.error.libraries_failed", {{"error", error.what()}}));
    }
    downloaded.push_back(std::move(written));
    const std::size_t num = downloaded.size();
    progress.report(
        0.2F + 0.5F * static_cast<float>(num) / static_cast<float>(library_count),
        translate("server.info.downloaded_library", {{"name", progress_name(downloaded.back())},
                                                     {"num", std::to_string(num)},
                                                     {"lib_count", std::to_string(library_count)}}));
  }
  progress.report(0.8F, translate("server.info.downloaded_libraries",
                                  {{"lib_count", std::to_string(downloaded.size())}}));

  if (loader_library) {
    classes.launch_main_class =
        loader_jar_main_class(libraries_dir / services::split_artifact(*loader_library));
  }

  filesystem_call([&] {
    if (!fs::exists(canonical_dir)) fs::create_directories(canonical_dir);
  });
  write_launch_archive(LaunchArchiveInputs{.loader_type = type,
                                           .game_version = selection.game_version.id,
                                           .server_dir = canonical_dir,
                                           .class_path = class_path,
                                           .wendle_jar = wendle_jar,
                                           .launch_main_class = classes.launch_main_class,
                                           .loader_main_class = classes.loader_main_class,
                                           .jvm_args = jvm_args,
                                           .launcher_archive = resources::server_launcher_jar});

  if (download_server) {
    progress.report(0.9F, translate("server.info.downloading_server_jar"));
    const auto details = services::manifest::fetch_version_details(selection.game_version);
    const services::manifest::VersionDownload& server_jar =
        details.downloads.for_side(services::Side::Server);
    net::download_verified(server_jar.url, canonical_dir / "server.jar", {server_jar.sha1, server_jar.size},
                           net::server_jar_limit);
  }
  // A killed run may have left partial downloads and a temporary launch archive; only the folders this
  // installation writes are searched, never the server's worlds.
  veltane::fs::remove_leftovers(canonical_dir, veltane::fs::Depth::folder_only);
  veltane::fs::remove_leftovers(libraries_dir, veltane::fs::Depth::with_subfolders);
}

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
  return translate("server.info.next_step", arguments);
}

namespace {

std::string_view trim_ascii_whitespace(std::string_view text) {
  constexpr std::string_view whitespace = " \t\n\f\r";
  const auto first = text.find_first_not_of(whitespace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(whitespace);
  return text.substr(first, last - first + 1);
}

bool installation_present(const fs::path& launch_archive, const std::string& game_version_id) {
  try {
    std::error_code error;
    if (!fs::is_regular_file(launch_archive, error)) return false;
    return trim_ascii_whitespace(archive::read_jar_manifest_attribute(launch_archive, "Minecraft-Version")) ==
           game_version_id;
  } catch (const std::exception&) {
    return false;
  }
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
      throw InstallerError(on_path ? fmt::format("Java was not found: there is no \"{}\" on the PATH. {}", program,
                                                 install_java_hint)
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

InstallationResult install_and_run(const InstallSelection& selection, const fs::path& server_dir,
                                   const std::optional<fs::path>& java,
                                   const std::optional<std::vector<std::string>>& java_args,
                                   const runtime::Progress& progress) {
  const fs::path launch_archive = launch_archive_path(server_dir, selection.loader_type);
  progress.report(0.0F, "Checking for present server installation...");
  const bool present = installation_present(launch_archive, selection.game_version.id);
  if (!present) install_path(selection, server_dir, true, progress);
  progress.report(0.95F, translate("server.info.launching"));

  std::string program = "java";
  if (java && text::is_valid_utf8(os::utf8_of(*java))) {
    // A relative path with a folder part means the installer's working directory, not the server's.
    program = java->has_parent_path() ? filesystem_call([&] { return fs::absolute(*java); }).string()
                                      : java->string();
  }
  const fs::path resolved_archive = filesystem_call([&] { return fs::canonical(launch_archive); });
  std::vector<std::string> arguments;
  if (java_args) arguments = *java_args;
  arguments.insert(arguments.end(), {"-jar", resolved_archive.string(), "nogui"});

  auto server = std::make_shared<os::ChildProcess>(spawn(program, arguments, server_dir));
  runtime::spawn_background_task([server] { return wait_for_server(*server); });
  return present ? InstallationResult::NothingInstalled : InstallationResult::Installed;
}

}  // namespace veltane::install::server
