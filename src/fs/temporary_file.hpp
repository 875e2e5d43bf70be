// A new file with a unique name beside the file it will replace, owned by one object from creation to
// rename or removal. While owned it is registered for removal by a forced end (runtime/interrupt.hpp) and
// holds an exclusive flock, so a later run's clean-up (fs/leftovers.hpp) leaves it alone.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "fs/file_descriptor.hpp"

namespace veltane::fs {

// The two name forms; fs/leftovers recognises both.
enum class TemporaryName {
  // ".<target>.<16 lower-case hex digits>.tmp"
  tmp,
  // ".<target>.<6 letters or digits>.part"
  part,
};

class TemporaryFile {
 public:
  // Creates the file in `folder` for a target named `target_name` (shortened, so the temporary name stays
  // within the file system's limit), as an ordinary new file (0666 less the umask); InstallerError naming
  // `folder` when the folder cannot hold it.
  TemporaryFile(const std::filesystem::path& folder, std::string_view target_name, TemporaryName name);
  // Without a rename, the file is removed.
  ~TemporaryFile();
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const FileDescriptor& file() const { return file_; }
  // Closes the file and reports the failure; the file stays this object's.
  void close() { file_.close(); }

  // With the lock of temporary files held: renames the file over `target` when `still_current()` says so,
  // else removes it. Either way the file is no longer this object's; false when it was removed. A failed
  // rename throws and leaves the file this object's, to be removed by the destructor.
  bool rename_over(const std::filesystem::path& target, const std::function<bool()>& still_current);

 private:
  std::filesystem::path path_;
  FileDescriptor file_;
  bool owned_ = true;
};

// Checks before anything is written that a file can be created in `folder` (by making one and removing
// it); InstallerError naming the folder and the cause otherwise.
void require_new_files_allowed(const std::filesystem::path& folder);

}  // namespace veltane::fs
