// Default directories: the launcher's game directory (standard or Flatpak), the working directory, and the
// server directory below it.
#include "install/default_folders.hpp"

#include <system_error>

#include "os/file.hpp"
#include "os/folders.hpp"
#include "text/utf8.hpp"

namespace veltane::install {
namespace fs = std::filesystem;

namespace {

constexpr const char* fallback = "/";

// Any successful query counts, whatever the entry's type: only presence decides.
bool entry_exists(const fs::path& path) {
  std::error_code error;
  const auto status = fs::status(path, error);
  return !error && fs::exists(status);
}

std::string to_text_or_root(const fs::path& path) {
  const std::string text = os::utf8_of(path);
  return text::is_valid_utf8(text) ? text : std::string(fallback);
}

// The working directory wins over the home directory, and the home directory over "/".
fs::path current_base(const std::optional<fs::path>& home, const std::optional<fs::path>& cwd) {
  if (cwd) return *cwd;
  if (home) return *home;
  return fs::path(fallback);
}

}  // namespace

std::optional<fs::path> home_directory() {
  return os::home_folder();
}

std::optional<fs::path> working_directory() {
  std::error_code error;
  auto path = fs::current_path(error);
  if (error) return std::nullopt;
  return path;
}

std::string dot_minecraft_location(const std::optional<fs::path>& home, const std::optional<fs::path>& cwd) {
  if (!home) return to_text_or_root(cwd ? *cwd : fs::path(fallback));

  const fs::path standard = *home / ".minecraft";
  const fs::path flatpak = *home / ".var/app/com.mojang.Minecraft/.minecraft";
  // The Flatpak location only when it exists and the standard one does not.
  const bool use_flatpak = os::has_flatpak_launcher() && entry_exists(flatpak) && !entry_exists(standard);
  return to_text_or_root(use_flatpak ? flatpak : standard);
}

std::string current_location(const std::optional<fs::path>& home, const std::optional<fs::path>& cwd) {
  return to_text_or_root(current_base(home, cwd));
}

std::string server_location(const std::optional<fs::path>& home, const std::optional<fs::path>& cwd) {
  // A non-UTF-8 base yields "/" itself, not "/server".
  return to_text_or_root(current_base(home, cwd) / "server");
}

std::string dot_minecraft_location() {
  return dot_minecraft_location(os::launcher_data_parent(), working_directory());
}
std::string current_location() {
  return current_location(home_directory(), working_directory());
}
std::string server_location() {
  return server_location(home_directory(), working_directory());
}

DefaultDirectories default_directories() {
  const auto home = home_directory();
  const auto cwd = working_directory();
  return DefaultDirectories{dot_minecraft_location(os::launcher_data_parent(), cwd),
                            current_location(home, cwd), server_location(home, cwd)};
}

}  // namespace veltane::install
