// Replacing files through a temporary file, with the options of documents and of downloads: commit,
// abandon, permissions, names, folders, links, and use with a ZIP writer.
#include "files/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <string>

#include "archive/writer.hpp"
#include "errors.hpp"
#include "files/leftovers.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_bytes.hpp"

namespace veltane::files {
namespace {

using testing::read_file;
using testing::TempDir;

// Drives AtomicFile against real files in a fresh temporary folder per case, then checks the
// target's content, its mode and which names remain in the folder. An AtomicFile writes to a
// temporary file beside the target, and commit puts that file in the target's place; destruction
// without commit drops it. Leftover checks therefore come after the object's scope has closed. The
// mode passed to the constructor selects between the behaviours for documents, downloads and the
// profiles file, and expected file modes depend on the umask that a test sets first.
std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

std::size_t entries_in(const std::filesystem::path& dir) {
  return names_in(dir).size();
}

// Returns 0 when stat fails, so a missing file shows up as a mismatch against modes such as 0644.
// The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// Sets the umask for one test and restores it.
class Umask {
 public:
  // umask returns the mask it replaces, which is the value to put back. The mask belongs to the
  // whole process, so without restoring it later tests would create files with other modes.
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  // A copy would restore the mask a second time, possibly after another test has set its own.
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

// The table test prints these values as numbers in its trace label, so "target 2" in a failure
// means a folder.
enum class Target { absent, file, folder };
enum class Outcome { committed, dropped };

struct Options {
  const char* name;
  AtomicFileMode mode;
};

const Options documents{"documents", AtomicFileMode::document};
const Options downloads{"downloads", AtomicFileMode::download};

// Every option set over {target absent, a file, a folder} × {committed, dropped}: what the target holds
// afterwards, its mode, and that no temporary file is left in the folder.
TEST(AtomicFile, TableOfTargetsAndOutcomes) {
  struct Case {
    const Options* options;
    Target target;
    Outcome outcome;
    // The target afterwards: its content, or nullopt for a folder still there, "" + absent for none.
    std::optional<std::string> content;
    // Compared only in rows that expect content; the 0 in the other rows is a filler.
    mode_t mode;
    // The failure expected from the constructor ("construct") or from commit ("commit"), if any.
    const char* fails_in;
  };
  // A committed file gets 0644 even where the old target had 0600, while a dropped one leaves the
  // 0600 of the setup. The two option sets differ only for a folder target: documents fail at
  // commit, downloads already in the constructor.
  const Case cases[] = {
      {&documents, Target::absent, Outcome::committed, "new", 0644, nullptr},
      {&documents, Target::absent, Outcome::dropped, std::nullopt, 0, nullptr},
      {&documents, Target::file, Outcome::committed, "new", 0644, nullptr},
      {&documents, Target::file, Outcome::dropped, "old", 0600, nullptr},
      {&documents, Target::folder, Outcome::committed, std::nullopt, 0, "commit"},
      {&documents, Target::folder, Outcome::dropped, std::nullopt, 0, nullptr},
      {&downloads, Target::absent, Outcome::committed, "new", 0644, nullptr},
      {&downloads, Target::absent, Outcome::dropped, std::nullopt, 0, nullptr},
      {&downloads, Target::file, Outcome::committed, "new", 0644, nullptr},
      {&downloads, Target::file, Outcome::dropped, "old", 0600, nullptr},
      {&downloads, Target::folder, Outcome::committed, std::nullopt, 0, "construct"},
      {&downloads, Target::folder, Outcome::dropped, std::nullopt, 0, "construct"},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(c.options->name) + " target " +
                              std::to_string(static_cast<int>(c.target)) + " outcome " +
                              std::to_string(static_cast<int>(c.outcome));
    SCOPED_TRACE(label);
    TempDir dir;
    // Set before any file is created: 0666 with the bits of 022 cleared gives the 0644 in the
    // table.
    const Umask umask(022);
    const auto target = dir / "target.json";
    if (c.target == Target::file) {
      testing::write_file(target, "old");
      std::filesystem::permissions(target, std::filesystem::perms(0600));
    } else if (c.target == Target::folder) {
      // The child folder lets the later check show that the target's contents survived, not just
      // its name.
      std::filesystem::create_directories(target / "occupied");
    }
    // Turns the null pointer into an empty string, because a std::string must not be built from
    // null and the comparisons below need one.
    const std::string fails_in = c.fails_in ? c.fails_in : "";
    try {
      AtomicFile file(target, c.options->mode);
      // Reached only when the constructor returned, so a row that expects "construct" fails here.
      EXPECT_NE(fails_in, "construct") << "expected the constructor to fail";
      EXPECT_EQ(file.temp_path().parent_path(), dir.path());
      // Two writes have to join into "new", which shows that a write appends.
      file.write("ne");
      file.write("w");
      EXPECT_TRUE(std::filesystem::exists(file.temp_path()));
      if (c.target == Target::file) {
        EXPECT_EQ(read_file(target), "old") << "untouched until commit";
      }
      if (c.outcome == Outcome::committed) {
        // The inner try keeps a commit failure apart from a constructor failure, which lands in
        // the outer handler. The file object is still alive in the inner handler and is destroyed
        // when the outer try block ends, before the folder is listed.
        try {
          file.commit();
          EXPECT_NE(fails_in, "commit") << "expected commit to fail";
        } catch (const InstallerError&) {
          EXPECT_EQ(fails_in, "commit");
        }
      }
    } catch (const InstallerError& error) {
      EXPECT_EQ(fails_in, "construct") << error.what();
      EXPECT_EQ(std::string(error.what()), target.string() + ": Is a directory (os error 21)");
    }
    // The folder case comes first because nullopt content is used both for a folder and for an
    // absent target.
    if (c.target == Target::folder) {
      EXPECT_TRUE(std::filesystem::is_directory(target / "occupied"));
    } else if (c.content) {
      EXPECT_EQ(read_file(target), *c.content);
      EXPECT_EQ(mode_of(target), c.mode);
    } else {
      EXPECT_FALSE(std::filesystem::exists(target));
    }
    // Only an absent target that was never committed leaves an empty folder; otherwise exactly
    // target.json remains.
    const auto expected_names = c.target == Target::absent && !c.content
                                    ? std::set<std::string>{}
                                    : std::set<std::string>{"target.json"};
    EXPECT_EQ(names_in(dir.path()), expected_names) << "no temporary file is left";
  }
}

TEST(AtomicFile, TemporaryNamesKeepTheirFormAndAreShortenedForLongTargets) {
  TempDir dir;
  // Long enough that the additions would exceed the usual limit of 255 bytes: 250 + 2 dots + 16 +
  // 4 is 272. Cut to 200 bytes, the same name comes to 222, or 213 for a download.
  const std::string long_name(250, 'n');
  const struct {
    const Options* options;
    std::string target;
    std::string prefix;
    std::string suffix;
    std::size_t random_length;
  } cases[] = {
      {&documents, "profiles.json", ".profiles.json.", ".tmp", 16},
      {&downloads, "lib.jar", ".lib.jar.", ".part", 6},
      {&documents, long_name, "." + long_name.substr(0, 200) + ".", ".tmp", 16},
      {&downloads, long_name, "." + long_name.substr(0, 200) + ".", ".part", 6},
  };
  for (const auto& c : cases) {
    AtomicFile file(dir / c.target, c.options->mode);
    const std::string name = file.temp_path().filename();
    SCOPED_TRACE(name);
    EXPECT_TRUE(is_temporary_file_name(name));
    EXPECT_TRUE(name.starts_with(c.prefix));
    EXPECT_TRUE(name.ends_with(c.suffix));
    // For profiles.json this is 15 + 16 + 4 = 35 bytes. The exact sum catches a change in the
    // random part that the prefix and suffix checks would miss.
    EXPECT_EQ(name.size(), c.prefix.size() + c.random_length + c.suffix.size());
  }
  // Each file was destroyed uncommitted at the end of its iteration, so nothing may remain.
  EXPECT_EQ(entries_in(dir.path()), 0u);
}

TEST(AtomicFile, KeepsTheTargetsPermissionsWhenAsked) {
  TempDir dir;
  const Umask umask(022);
  testing::write_file(dir / "kept", "old");
  testing::write_file(dir / "fresh", "old");
  std::filesystem::permissions(dir / "kept", std::filesystem::perms(0600));
  // Both targets start at 0600, a mode the umask alone would not produce, so a kept mode can be
  // told from a fresh one.
  std::filesystem::permissions(dir / "fresh", std::filesystem::perms(0600));
  {
    AtomicFile kept(dir / "kept", AtomicFileMode::profiles_file);
    kept.commit();
    AtomicFile fresh(dir / "fresh");
    fresh.commit();
    // With no target to copy permissions from, this mode falls back to the umask and gives 0644.
    AtomicFile created(dir / "created", AtomicFileMode::profiles_file);
    created.commit();
  }
  EXPECT_EQ(mode_of(dir / "kept"), 0600u);
  EXPECT_EQ(mode_of(dir / "fresh"), 0644u);
  EXPECT_EQ(mode_of(dir / "created"), 0644u);
}

TEST(AtomicFile, KeepsOwnerAndGroupWhenRunAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TempDir dir;
  testing::write_file(dir / "profiles.json", "old");
  // Neither id is root's own 0, so ownership that was merely inherited from the process cannot
  // pass for ownership that was kept.
  ASSERT_EQ(::chown((dir / "profiles.json").c_str(), 12345, 23456), 0);
  std::filesystem::permissions(dir / "profiles.json", std::filesystem::perms(0640));
  {
    AtomicFile file(dir / "profiles.json", AtomicFileMode::profiles_file);
    file.write("new");
    file.commit();
  }
  struct stat status {};
  ASSERT_EQ(::stat((dir / "profiles.json").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 12345u);
  EXPECT_EQ(status.st_gid, 23456u);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(read_file(dir / "profiles.json"), "new");
}

// Documents write through a link to the file it points to; downloads replace the link itself.
TEST(AtomicFile, ALinkIsWrittenThroughOrReplacedAsTheOptionsSay) {
  for (const auto* options : {&documents, &downloads}) {
    SCOPED_TRACE(options->name);
    TempDir dir;
    std::filesystem::create_directories(dir / "elsewhere");
    testing::write_file(dir / "elsewhere" / "instance.zip", "old");
    // The link text is relative, so it resolves against the folder that holds the link, not the
    // working directory.
    std::filesystem::create_symlink("elsewhere/instance.zip", dir / "instance.zip");
    // The expectation is read from the option table, so the checks below follow whichever link
    // policy the mode has.
    const bool through = options_of(options->mode).link == TargetLink::write_through;
    {
      AtomicFile file(dir / "instance.zip", options->mode);
      // The temporary file belongs in the folder of the file to be replaced, since a rename cannot
      // cross file systems.
      EXPECT_EQ(file.temp_path().parent_path(), through ? dir / "elsewhere" : dir.path());
      file.write("new");
      file.commit();
    }
    EXPECT_EQ(std::filesystem::is_symlink(dir / "instance.zip"), through);
    // Reading follows a link, so the new content is visible under this name in both cases; the
    // next check tells them apart.
    EXPECT_EQ(read_file(dir / "instance.zip"), "new");
    EXPECT_EQ(read_file(dir / "elsewhere" / "instance.zip"), through ? "new" : "old");
    EXPECT_EQ(entries_in(dir / "elsewhere"), 1u);
    // The entries are the elsewhere folder and instance.zip, whether that is still a link or now a
    // regular file.
    EXPECT_EQ(entries_in(dir.path()), 2u);
  }
}

TEST(AtomicFile, AMissingFolderFailsWithTheSystemErrorUnlessItIsToBeCreated) {
  TempDir dir;
  try {
    AtomicFile file(dir / "missing" / "a.jar");
    FAIL() << "expected an error";
  } catch (const InstallerError& error) {
    // The folder that is missing is named.
    EXPECT_EQ(std::string(error.what()),
              (dir / "missing").string() + ": No such file or directory (os error 2)");
  }
  EXPECT_EQ(entries_in(dir.path()), 0u);

  {
    // Two levels are missing here, so the download mode has to create parents as well as the last
    // folder.
    AtomicFile file(dir / "missing" / "deeper" / "a.jar", downloads.mode);
    file.write("jar");
    file.commit();
  }
  EXPECT_EQ(read_file(dir / "missing" / "deeper" / "a.jar"), "jar");
  EXPECT_EQ(entries_in(dir / "missing" / "deeper"), 1u);
}

TEST(AtomicFile, AFolderInTheWayOfTheMissingFoldersIsNamed) {
  TempDir dir;
  // A regular file takes the place of the parent folder, so creating folders cannot help and the
  // error names that file, not the jar below it.
  testing::write_file(dir / "libraries", "a file, not a folder");
  try {
    AtomicFile file(dir / "libraries" / "a.jar", downloads.mode);
    FAIL() << "expected an error";
  } catch (const InstallerError& error) {
    EXPECT_EQ(std::string(error.what()), (dir / "libraries").string() + ": Not a directory (os error 20)");
  }
}

TEST(AtomicFile, CommitIfLeavesAChangedTargetAloneAndRemovesTheTemporaryFile) {
  TempDir dir;
  testing::write_file(dir / "profiles.json", "edited by someone else");
  {
    AtomicFile file(dir / "profiles.json");
    file.write("ours");
    // A condition that returns false makes commit_if report false instead of throwing. It also
    // uses up the object: the plain commit that follows throws.
    EXPECT_FALSE(file.commit_if([] { return false; }));
    EXPECT_THROW(file.commit(), InstallerError);
  }
  EXPECT_EQ(read_file(dir / "profiles.json"), "edited by someone else");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(AtomicFile, CommitsAZipArchiveWrittenToItsPath) {
  TempDir dir;
  testing::write_file(dir / "instance.zip", "previous archive");
  {
    AtomicFile file(dir / "instance.zip");
    archive::ZipWriter writer(file.temp_path());
    writer.write_file("instance.cfg", "x");
    // A ZIP archive ends with its central directory, so the writer has to finish before commit
    // puts the file in place.
    writer.finish();
    file.commit();
  }
  const auto records = testing::parse_zip(read_file(dir / "instance.zip"));
  // One record shows that the old content was replaced, not appended to; the assertion also guards
  // the index below.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "instance.cfg");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(AtomicFile, CommittingTwiceFails) {
  TempDir dir;
  AtomicFile file(dir / "a");
  // Commits without any write, which is allowed; afterwards both commit and write throw.
  file.commit();
  EXPECT_THROW(file.commit(), InstallerError);
  EXPECT_THROW(file.write("x"), InstallerError);
}

TEST(AtomicFile, AMovedFileIsCommittedOnceByItsNewOwner) {
  TempDir dir;
  {
    AtomicFile first(dir / "a");
    first.write("moved");
    // Both objects are destroyed at the end of the block, and the emptied one must neither fail
    // nor remove the committed file.
    AtomicFile second(std::move(first));
    second.commit();
  }
  EXPECT_EQ(read_file(dir / "a"), "moved");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

}  // namespace
}  // namespace veltane::files
