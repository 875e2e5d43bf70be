// Files by descriptor: the few calls the file layer needs that the standard library does not offer.
// Functions return -1 (or false) and set errno on failure, as the POSIX calls they stand for.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace veltane::os {

enum class OpenFor {
  read,
  // Without following a final link and without waiting for a FIFO's writer: for inspecting a file found
  // in a folder.
  inspect,
  write_truncate,
  create_new,
  // Read and write, created when missing, never through a link: a lock file.
  lock,
};

// A descriptor that a started program does not inherit, or -1.
int open_file(const std::filesystem::path& path, OpenFor how);
long long read_some(int fd, void* buffer, std::size_t size);
long long write_some(int fd, const void* data, std::size_t size);
int close_file(int fd);
// The content on disk.
int sync_file(int fd);
// Best effort: makes a rename in `folder` survive a crash (nothing to do where renames are journaled).
void sync_folder(const std::filesystem::path& folder) noexcept;
// An exclusive lock held until the descriptor is closed. Without `wait`, -1 with errno EWOULDBLOCK when
// another holds it.
int lock_file(int fd, bool wait);

struct FileStatus {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long modified_seconds = 0;
  long long modified_nanoseconds = 0;
  bool regular = false;
  bool directory = false;
  // Owner and permission bits where the system has them.
  unsigned owner = 0;
  unsigned group = 0;
  unsigned mode = 0;
};

int status_of(const std::filesystem::path& path, bool follow_links, FileStatus& status);
int status_of(int fd, FileStatus& status);

int remove_file(const std::filesystem::path& path) noexcept;
// Whether a file that is open can be removed (not on Windows, where its removal fails until it is closed).
#ifdef _WIN32
inline constexpr bool removes_open_files = false;
#else
inline constexpr bool removes_open_files = true;
#endif
// Renames `from` to `to`, replacing a file there.
int replace_file(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames the file or folder `from` to `to`, which must not exist (EEXIST otherwise, also for an empty
// folder there, which a plain rename would replace).
int rename_new(const std::filesystem::path& from, const std::filesystem::path& to);
// Gives the file the owner, group and permission bits of `original`, as far as the user may (owner and
// group are best effort). Windows files have neither: nothing to do.
int copy_owner_and_mode(int fd, const FileStatus& original);
// Gives a file the permissions an ordinary new file gets (0666 less the umask; nothing on Windows).
int give_new_file_mode(int fd);

// Whether the user may write to the file or folder (Windows: it is not read-only).
bool is_writable(const std::filesystem::path& path);

// A path from UTF-8 text (command line, environment, services) and back. On Linux both are the bytes.
std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_of(const std::filesystem::path& path);

}  // namespace veltane::os
