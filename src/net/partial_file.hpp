// A file that appears at its destination only when complete: written under a unique temporary name in
// the destination's folder and renamed over the destination by commit().
#pragma once

#include <filesystem>
#include <string_view>

namespace veltane::net {

class PartialFile {
 public:
  // Creates missing parent folders and the temporary file. Fails with the OS error when the destination
  // is an existing folder.
  explicit PartialFile(std::filesystem::path destination);
  // Without commit() the temporary file is removed and the destination is left as it was.
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  void write(std::string_view bytes);
  // Closes the file and renames it over the destination (replacing any old file at once).
  void commit();

  const std::filesystem::path& temporary_path() const noexcept { return temporary_; }

 private:
  std::filesystem::path destination_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace veltane::net
