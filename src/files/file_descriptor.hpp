// Owner of a POSIX file descriptor, with the writes and the checked close that callers need.
#pragma once

#include <string_view>
#include <utility>

namespace veltane::files {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Writes every byte, retrying short writes; InstallerError on failure.
  void write_all(std::string_view data) const;
  // Closes and reports the failure (late write errors of some file systems surface only here).
  void close();

 private:
  int fd_ = -1;
};

}  // namespace veltane::files
