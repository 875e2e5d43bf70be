// Temporary files of ours that a killed run left behind, and the lock that tells them from the files of
// a run still writing.
//
// A TemporaryFile is named ".<target>.<16 hex digits>.tmp" or ".<target>.<6 letters or digits>.part"
// (the form downloads use), in the target's folder. While a writer owns such a file it holds an exclusive
// flock on it; the kernel drops the lock when the process ends, however it ends. So a file with one of
// these names that can be locked belongs to nobody and can go.
#pragma once

#include <filesystem>
#include <string_view>

namespace veltane::files {

// True for the two name forms of TemporaryFile.
bool is_temporary_file_name(std::string_view name);

// For a writer that has just created `path` as `fd`: takes the exclusive lock, and tells whether the name
// still leads to that file (a cleaner may have removed it between creation and lock; the writer then
// makes another).
bool lock_new_temporary_file(int fd, const std::filesystem::path& path);

enum class Depth {
  folder_only,
  with_subfolders,
};

// Removes the regular files in `folder` (and its subfolders, not following links) whose names are ours and
// that no running writer holds. Best effort: a file that cannot be inspected, locked or removed stays.
void remove_leftovers(const std::filesystem::path& folder, Depth depth);

// Removes the folders in `folder` staged for a target named `target_name` (".<target_name>.<16 hex
// digits>.tmp", a folder, not a link) that no running writer holds, with everything in them (links inside
// removed, never followed). Best effort, as remove_leftovers (a folder cannot be locked on Windows: there
// they stay).
void remove_staged_folders_of(const std::filesystem::path& folder, std::string_view target_name);

// For a writer that has just created the staged folder `path`: opens and locks it, and tells whether the
// name still leads to that folder. The descriptor (to be kept open while the folder is written, -1 when
// it cannot be opened) goes to `fd`.
bool lock_new_temporary_folder(const std::filesystem::path& path, int& fd);

// As remove_leftovers for `folder` alone, but only the temporary files made for a target named
// `target_name`: for a folder that is not ours, such as the one a linked profiles file points into.
void remove_leftovers_of(const std::filesystem::path& folder, std::string_view target_name);

}  // namespace veltane::files
