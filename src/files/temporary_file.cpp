// Creating, renaming and removing a temporary file under the lock that a forced end takes too.
#include "files/temporary_file.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "errors.hpp"
#include "files/leftovers.hpp"
#include "locales/catalogue.hpp"
#include "os/file.hpp"
#include "runtime/interrupt.hpp"

namespace veltane::files {

namespace {

constexpr int creation_attempts = 100;
// Long target names are cut to this many bytes, leaving room for the rest of the temporary name.
constexpr std::size_t name_prefix_limit = 200;

std::string random_part(TemporaryName name, std::mt19937_64& generator) {
  if (name == TemporaryName::tmp) return fmt::format("{:016x}", static_cast<std::uint64_t>(generator()));
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string part(6, ' ');
  for (char& c : part) c = alphabet[generator() % alphabet.size()];
  return part;
}

std::string temporary_name(std::string_view target_name, TemporaryName name, std::mt19937_64& generator) {
  return fmt::format(".{}.{}.{}", target_name.substr(0, name_prefix_limit), random_part(name, generator),
                     name == TemporaryName::tmp ? "tmp" : "part");
}

}  // namespace

namespace {

// "No such file or directory" about a folder that is there would send the user looking for the wrong
// thing: that is what file systems such as /proc answer to a new file.
InstallerError creation_failure(const std::filesystem::path& folder, int error) {
  std::error_code ignored;
  if (error == ENOENT && std::filesystem::is_directory(folder, ignored)) {
    return InstallerError(locales::translate("files.error.no_new_files", {{"folder", os::utf8_of(folder)}}));
  }
  return InstallerError::from_os_about(std::error_code(error, std::generic_category()), folder);
}

}  // namespace

void require_new_files_allowed(const std::filesystem::path& folder) {
  const TemporaryFile probe(folder, "probe", TemporaryName::tmp);
}

TemporaryFile::TemporaryFile(const std::filesystem::path& folder, std::string_view target_name,
                             TemporaryName name) {
  std::random_device entropy;
  std::mt19937_64 generator(entropy());
  for (int attempt = 0; attempt < creation_attempts; ++attempt) {
    auto candidate = folder / os::path_from_utf8(temporary_name(target_name, name, generator));
    // Registered before it exists, so that a forced end removes it whatever happens next.
    runtime::interrupt::TemporaryFilesLock temporary_files;
    temporary_files.add(candidate);
    FileDescriptor file(os::open_file(candidate, os::OpenFor::create_new));
    const int error = errno;
    if (file.is_open()) {
      // A later run's clean-up may have taken the name between creation and lock: then try another.
      if (!lock_new_temporary_file(file.get(), candidate)) {
        temporary_files.remove(candidate);
        continue;
      }
      path_ = std::move(candidate);
      file_ = std::move(file);
      return;
    }
    temporary_files.remove(candidate);
    if (error != EEXIST) throw creation_failure(folder, error);
  }
  throw InstallerError::from_os_about(std::error_code(EEXIST, std::generic_category()), folder);
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::move(other.file_)),
      owned_(std::exchange(other.owned_, false)) {}

TemporaryFile::~TemporaryFile() {
  if (!owned_) return;
  try {
    file_.close();
  } catch (const InstallerError&) {
    // The file is being thrown away; a failed close changes nothing.
  }
  runtime::interrupt::TemporaryFilesLock temporary_files;
  os::remove_file(path_);
  temporary_files.remove(path_);
}

bool TemporaryFile::rename_over(const std::filesystem::path& target,
                                const std::function<bool()>& still_current) {
  runtime::interrupt::TemporaryFilesLock temporary_files;
  if (!still_current()) {
    os::remove_file(path_);
    temporary_files.remove(path_);
    owned_ = false;
    return false;
  }
  if (os::replace_file(path_, target) != 0) throw InstallerError::from_errno(errno);
  temporary_files.remove(path_);
  owned_ = false;
  return true;
}

}  // namespace veltane::files
