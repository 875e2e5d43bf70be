// The directory form of the output writer: plain files below a root folder.
#include "archive/writer.hpp"

#include <cerrno>
#include <system_error>

#include "errors.hpp"
#include "files/file_descriptor.hpp"
#include "os/file.hpp"

namespace veltane::archive {

DirectoryWriter::DirectoryWriter(std::filesystem::path root) : root_(std::move(root)) {}

void DirectoryWriter::write_file(std::string_view path, std::string_view data) {
  // The path must be relative: operator/ drops root_ when its right side is absolute.
  const std::filesystem::path target = root_ / os::path_from_utf8(path);
  files::FileDescriptor file(os::open_file(target, os::OpenFor::write_truncate));
  // errno is read straight after the open, before another call can change it.
  if (!file.is_open())
    throw InstallerError::from_os_about(std::error_code(errno, std::generic_category()), target);
  file.write_all(data);
  file.close();
}

void DirectoryWriter::create_dir(std::string_view path) {
  std::error_code error;
  const std::filesystem::path target = root_ / os::path_from_utf8(path);
  // Creates missing parents too and accepts an existing directory, so repeated calls do no harm.
  // The error_code form keeps failures from leaving as filesystem_error.
  std::filesystem::create_directories(target, error);
  if (error) throw InstallerError::from_os_about(error, target);
}

}  // namespace veltane::archive
