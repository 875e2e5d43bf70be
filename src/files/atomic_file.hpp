// Replaces a file all at once: the new content goes to a TemporaryFile beside the target, which commit()
// renames over the target. Until then the old file stays as it was; a file never committed is removed.
// Every file the installer writes is one of three kinds (AtomicFileMode); each stands for a fixed set of the
// choices below.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "files/temporary_file.hpp"

namespace veltane::files {

enum class TargetPermissions {
  // The new file gets what the system gives a new file: 0666 less the process umask (or as a default ACL
  // of the folder says).
  fresh,
  // 0666 less the process umask, set after creation, so that a default ACL of the folder does not narrow it.
  from_umask,
  // The new file takes the permission bits, owner and group of the file it replaces, when there is one
  // (owner only when running as root, group when the user belongs to it).
  keep,
};

enum class MissingFolders {
  // The target's folder must exist: InstallerError naming it otherwise.
  fail,
  // Missing folders on the way to the target are made (0777 less the umask).
  create,
};

enum class FolderAtTarget {
  // A folder where the target should be makes commit() fail with the rename's error.
  fails_at_commit,
  // ... makes the constructor fail at once, naming the target, before anything is created.
  fails_at_once,
};

enum class Durability {
  // commit() flushes the file, and the folder after the rename, to disk: the replaced file survives a crash.
  synced,
  // Left to the system: for files that can be fetched again.
  unsynced,
};

enum class TargetLink {
  // A target that is a symbolic link is written through: the file it points to is replaced and the link
  // stays, as the user set it up (a profiles file or an instance archive kept elsewhere).
  write_through,
  // The link itself is replaced by the new file.
  replace,
};

struct AtomicFileOptions {
  TargetPermissions permissions = TargetPermissions::fresh;
  MissingFolders missing_folders = MissingFolders::fail;
  FolderAtTarget folder_at_target = FolderAtTarget::fails_at_commit;
  Durability durability = Durability::synced;
  TargetLink link = TargetLink::write_through;
  TemporaryName temporary_name = TemporaryName::tmp;
};

enum class AtomicFileMode {
  // Documents and archives the installer makes: the folder must exist, a folder at the target fails at
  // commit, synced, written through a link, ".tmp" name form, the mode of an ordinary new file.
  document,
  // The launcher's profiles file: a document that keeps the permission bits, owner and group of the file it
  // replaces, as the user or the launcher set them.
  profiles_file,
  // Downloads: missing folders are made, a folder in its place fails at once, a link there is replaced, and
  // nothing is synced (a lost file is fetched again); ".part" name form, 0666 less the umask.
  download,
};

constexpr AtomicFileOptions options_of(AtomicFileMode mode) {
  switch (mode) {
    case AtomicFileMode::profiles_file:
      return {.permissions = TargetPermissions::keep};
    case AtomicFileMode::download:
      return {.permissions = TargetPermissions::from_umask,
              .missing_folders = MissingFolders::create,
              .folder_at_target = FolderAtTarget::fails_at_once,
              .durability = Durability::unsynced,
              .link = TargetLink::replace,
              .temporary_name = TemporaryName::part};
    case AtomicFileMode::document:
      break;
  }
  return {};
}

class AtomicFile {
 public:
  // Creates the temporary file in the target's folder; InstallerError when that folder cannot hold it.
  explicit AtomicFile(std::filesystem::path target, AtomicFileMode mode = AtomicFileMode::document);
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::filesystem::path& target() const { return target_; }
  // Where to write the content when another component opens the file itself (a ZipWriter). Such a writer
  // must have closed the file before commit().
  const std::filesystem::path& temp_path() const { return temporary_.path(); }

  // Appends to the temporary file.
  void write(std::string_view data);
  // Flushes the temporary file (as the options say) and renames it over the target.
  void commit();
  // As commit(), but renames only when `still_current()`, asked right before the rename, says the target
  // is still the one the content was made from; otherwise the temporary file is removed and false returned.
  bool commit_if(const std::function<bool()>& still_current);

 private:
  std::filesystem::path target_;
  AtomicFileOptions options_;
  TemporaryFile temporary_;
  bool pending_ = true;  // not yet committed
};

}  // namespace veltane::files
