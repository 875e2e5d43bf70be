// Temporary files of a killed run: recognised by name, removed unless a writer still holds them.
#include "files/leftovers.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <set>
#include <string>

#include "files/atomic_file.hpp"
#include "files/file_descriptor.hpp"
#include "support/temp_dir.hpp"

namespace veltane::files {
namespace {

using testing::TempDir;

// Checks the name pattern of temporary files first, then the sweep that deletes the files matching
// it. A match alone is not enough for deletion: the entry must also be a regular file that nobody
// holds locked. Folder listings before and after show what went and what stayed. The last tests
// run the sweep beside live AtomicFile objects, whose files must survive and still commit, and on
// a folder that does not exist.
std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

TEST(TemporaryFileName, TableOfNames) {
  // Two forms count as ours, both with a leading dot and a target name: 16 lower-case hex digits
  // before .tmp, or six letters or digits before .part.
  const std::pair<const char*, bool> cases[] = {
      {".launcher_profiles.json.0123456789abcdef.tmp", true},
      {".a.0000000000000000.tmp", true},
      {".fabric-loader-0.16.9.jar.Ab3xZ9.part", true},
      {".x.abcdef.part", true},
      {".launcher_profiles.json.tmp", false},
      {"launcher_profiles.json.0123456789abcdef.tmp", false},  // no leading dot
      {".x.0123456789ABCDEF.tmp", false},                      // ours are lower case
      {".x.0123456789abcde.tmp", false},                       // 15 digits
      {".x.0123456789abcdeg.tmp", false},
      {"..0123456789abcdef.tmp", false},  // no target name
      {".x.abc.part", false},
      {".x.abc-ef.part", false},
      {".abcdef.part", false},
      {".x.abcdef.part.bak", false},
      {"level.dat", false},
      {"", false},
  };
  for (const auto& [name, ours] : cases) EXPECT_EQ(is_temporary_file_name(name), ours) << name;
}

TEST(RemoveLeftovers, RemovesOnlyAbandonedFilesOfOurs) {
  TempDir dir;
  for (const char* name : {".a.json.0123456789abcdef.tmp", ".b.jar.Ab3xZ9.part", "keep.txt", ".a.json.tmp"}) {
    testing::write_file(dir / name, "x");
  }
  // A folder and a link with matching names have to stay, so the type of the entry is checked as
  // well as its name.
  std::filesystem::create_directories(dir / ".folder.0123456789abcdef.tmp");
  std::filesystem::create_symlink("keep.txt", dir / ".link.0123456789abcdef.tmp");
  std::filesystem::create_directories(dir / "sub");
  testing::write_file(dir / "sub" / ".c.jar.Zz9999.part", "x");
  testing::write_file(dir / ".held.json.fedcba9876543210.tmp", "x");
  // An flock belongs to the open file description, so this lock conflicts with one tried through
  // another descriptor even within the same process.
  FileDescriptor held(::open((dir / ".held.json.fedcba9876543210.tmp").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);

  // The first pass takes only the two unlocked files at the top level; the matching file in sub
  // waits for the pass that descends.
  remove_leftovers(dir.path(), Depth::folder_only);
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"keep.txt", ".a.json.tmp", ".folder.0123456789abcdef.tmp",
                                   ".link.0123456789abcdef.tmp", "sub", ".held.json.fedcba9876543210.tmp"}));
  EXPECT_TRUE(std::filesystem::exists(dir / "sub" / ".c.jar.Zz9999.part"));

  remove_leftovers(dir.path(), Depth::with_subfolders);
  EXPECT_FALSE(std::filesystem::exists(dir / "sub" / ".c.jar.Zz9999.part"));
  // The lock is still held during the second pass, so a deeper sweep gives no licence to delete
  // the file.
  EXPECT_TRUE(std::filesystem::exists(dir / ".held.json.fedcba9876543210.tmp"));
}

TEST(RemoveLeftovers, LeavesTheFilesOfRunningWritersAlone) {
  TempDir dir;
  AtomicFile atomic(dir / "profiles.json");
  atomic.write("being written");
  AtomicFile partial(dir / "lib.jar", files::AtomicFileMode::download);
  partial.write("being downloaded");
  // Without these two checks the test could pass simply because the sweep did not recognise the
  // names.
  EXPECT_TRUE(is_temporary_file_name(atomic.temp_path().filename().native()));
  EXPECT_TRUE(is_temporary_file_name(partial.temp_path().filename().native()));

  remove_leftovers(dir.path(), Depth::folder_only);

  EXPECT_TRUE(std::filesystem::exists(atomic.temp_path()));
  EXPECT_TRUE(std::filesystem::exists(partial.temp_path()));
  // Committing after the sweep shows that the writers are still usable, not only that their files
  // exist.
  atomic.commit();
  partial.commit();
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"profiles.json", "lib.jar"}));
}

TEST(RemoveLeftovers, AMissingFolderIsNoError) {
  TempDir dir;
  EXPECT_NO_THROW(remove_leftovers(dir / "missing", Depth::with_subfolders));
}

}  // namespace
}  // namespace veltane::files
