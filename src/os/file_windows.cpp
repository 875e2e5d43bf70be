// Files on Windows: the C runtime's descriptors over wide (UTF-16) paths, and the Win32 calls for what
// the runtime lacks (locks, file identity, replacing rename).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "os/file.hpp"
#include "os/windows_error.hpp"

namespace veltane::os {

int errno_from_windows(unsigned long error) noexcept {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_LOCK_VIOLATION:
      return EWOULDBLOCK;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    default:
      return EIO;
  }
}

namespace {

int fail_with_last_error() {
  errno = errno_from_windows(GetLastError());
  return -1;
}

HANDLE handle_of(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Seconds and nanoseconds since 1970 from Windows' 100-nanosecond ticks since 1601.
void set_time(const FILETIME& time, FileStatus& status) {
  const unsigned long long ticks =
      (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  const long long since_1970 = static_cast<long long>(ticks) - 116444736000000000LL;
  status.modified_seconds = since_1970 / 10000000;
  status.modified_nanoseconds = (since_1970 % 10000000) * 100;
}

int fill(HANDLE handle, FileStatus& status) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return fail_with_last_error();
  status.device = info.dwVolumeSerialNumber;
  status.inode = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  status.size =
      static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  set_time(info.ftLastWriteTime, status);
  status.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status.regular = !status.directory && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  status.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  return 0;
}

}  // namespace

int open_file(const std::filesystem::path& path, OpenFor how) {
  // No inheritance (a started server must not hold our files) and no newline translation.
  const int always = _O_BINARY | _O_NOINHERIT;
  switch (how) {
    case OpenFor::read:
    case OpenFor::inspect:
      return _wopen(path.c_str(), _O_RDONLY | always);
    case OpenFor::write_truncate:
      return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | always, _S_IREAD | _S_IWRITE);
    case OpenFor::create_new:
      return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | always, _S_IREAD | _S_IWRITE);
    case OpenFor::lock:
      return _wopen(path.c_str(), _O_RDWR | _O_CREAT | always, _S_IREAD | _S_IWRITE);
  }
  errno = EINVAL;
  return -1;
}

long long read_some(int fd, void* buffer, std::size_t size) {
  const unsigned chunk = size > 0x40000000U ? 0x40000000U : static_cast<unsigned>(size);
  return _read(fd, buffer, chunk);
}

long long write_some(int fd, const void* data, std::size_t size) {
  const unsigned chunk = size > 0x40000000U ? 0x40000000U : static_cast<unsigned>(size);
  return _write(fd, data, chunk);
}

int close_file(int fd) {
  return _close(fd);
}

int sync_file(int fd) {
  return _commit(fd);
}

void sync_folder(const std::filesystem::path&) noexcept {
  // NTFS journals the rename itself; a folder cannot be flushed through a descriptor.
}

int lock_file(int fd, bool wait) {
  // Windows' locks are mandatory: a lock on the content would fail the writes of the file's other
  // handles (a ZIP writer's). One byte far past any content locks nothing that is read or written.
  OVERLAPPED beyond{};
  beyond.Offset = 0xFFFFFFFEU;
  beyond.OffsetHigh = 0x7FFFFFFFU;
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (LockFileEx(handle_of(fd), flags, 0, 1, 0, &beyond)) return 0;
  return fail_with_last_error();
}

int status_of(const std::filesystem::path& path, bool follow_links, FileStatus& status) {
  // Opening for attributes only: no sharing conflict with writers, and folders open too.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail_with_last_error();
  const int result = fill(handle, status);
  CloseHandle(handle);
  return result;
}

int status_of(int fd, FileStatus& status) {
  return fill(handle_of(fd), status);
}

int remove_file(const std::filesystem::path& path) noexcept {
  return _wunlink(path.c_str());
}

int replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  return fail_with_last_error();
}

int rename_new(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when anything is at `to`.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
  return fail_with_last_error();
}

int copy_owner_and_mode(int, const FileStatus&) {
  return 0;
}

int give_new_file_mode(int) {
  return 0;
}

bool is_writable(const std::filesystem::path& path) {
  return _waccess(path.c_str(), 2) == 0;
}

std::filesystem::path path_from_utf8(std::string_view text) {
  const std::u8string bytes(text.begin(), text.end());
  return std::filesystem::path(bytes);
}

std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string bytes = path.u8string();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace veltane::os
