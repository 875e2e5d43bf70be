// Temporary file + rename; the temporary file is owned by a guard that removes it unless committed.
#include "actions/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "errors.hpp"

namespace veltane::actions {

namespace fs = std::filesystem;

namespace {

// Replaces a file's contents by writing a temporary file beside it and renaming that over the
// target. replace_file_contents resolves a link, reads the old mode, then calls set_mode,
// write_all and commit_as in that order. Until the rename succeeds the destructor unlinks the
// temporary file, so an exception at any step leaves the target as it was.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& beside) {
    // For /srv/a.json the pattern is /srv/.a.json.XXXXXX, whose X's mkstemp overwrites in place.
    // Sharing the folder matters because rename cannot cross file systems.
    std::string pattern = (beside.parent_path() / ("." + beside.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) throw InstallerError::from_errno(errno);
    path_ = pattern;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }

  void set_mode(mode_t mode) {
    if (::fchmod(fd_, mode) != 0) throw InstallerError::from_errno(errno);
  }

  void write_all(std::string_view data) {
    while (!data.empty()) {
      // write may accept fewer bytes than asked; the rest goes round again, and an interrupted
      // call is retried.
      const ssize_t written = ::write(fd_, data.data(), data.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        throw InstallerError::from_errno(errno);
      }
      data.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // Durable contents before the rename, so the new name never points at missing data.
  void commit_as(const fs::path& target) {
    if (::fsync(fd_) != 0) throw InstallerError::from_errno(errno);
    const int fd = fd_;
    // Cleared before close, so the destructor does not close the descriptor a second time if close
    // reports an error.
    fd_ = -1;
    if (::close(fd) != 0) throw InstallerError::from_errno(errno);
    if (::rename(path_.c_str(), target.c_str()) != 0) throw InstallerError::from_errno(errno);
    committed_ = true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace

void replace_file_contents(const fs::path& file, std::string_view contents) {
  fs::path target = file;
  std::error_code error;
  if (fs::is_symlink(file, error)) {
    target = fs::canonical(file, error);
    if (error) throw InstallerError::from_os(error);
  }
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) throw InstallerError::from_errno(errno);

  TemporaryFile temporary(target);
  // The mask drops the file type bits: 0100644 becomes 0644. Without this step the file would keep
  // mkstemp's owner-only mode.
  temporary.set_mode(info.st_mode & 07777);
  temporary.write_all(contents);
  temporary.commit_as(target);
}

}  // namespace veltane::actions
