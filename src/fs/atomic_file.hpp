// Replaces a file all at once: the new content goes to a temporary file beside the target, which commit()
// renames over the target. Until then the old file stays as it was; a file never committed is removed.
// A target that is a symbolic link is written through: the file it points to is replaced.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "fs/file_descriptor.hpp"

namespace veltane::fs {

enum class TargetPermissions {
  // The new file gets the usual 0666 less the process umask.
  fresh,
  // The new file takes the permission bits, owner and group of the file it replaces, when there is one
  // (owner only when running as root, group when the user belongs to it).
  keep,
};

class AtomicFile {
 public:
  // Creates the temporary file in the target's folder; InstallerError when that folder cannot hold it.
  explicit AtomicFile(std::filesystem::path target, TargetPermissions permissions = TargetPermissions::fresh);
  ~AtomicFile();
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::filesystem::path& target() const { return target_; }
  // Where to write the content when another component opens the file itself (a ZipWriter). Such a writer
  // must have closed the file before commit().
  const std::filesystem::path& temp_path() const { return temp_path_; }

  // Appends to the temporary file.
  void write(std::string_view data);
  // Flushes the temporary file to disk and renames it over the target.
  void commit();
  // As commit(), but renames only when `still_current()`, asked right before the rename, says the target
  // is still the one the content was made from; otherwise the temporary file is removed and false returned.
  bool commit_if(const std::function<bool()>& still_current);

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_path_;
  TargetPermissions permissions_;
  FileDescriptor file_;
  bool pending_ = true;  // the temporary file exists and belongs to this object
};

}  // namespace veltane::fs
