// A file already at a download's destination is kept only when its size and digest prove it.
#include "net/present_file.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace veltane::net {
namespace {

namespace fs = std::filesystem;

TEST(PresentFileMatches, OnlyARegularFileWithTheDigestAndSize) {
  const std::string content = "the jar's bytes";
  const Checksum sha256{HashAlgorithm::sha256, hex_digest(HashAlgorithm::sha256, content)};
  const Checksum sha1{HashAlgorithm::sha1, hex_digest(HashAlgorithm::sha1, content)};
  const Checksum other{HashAlgorithm::sha256, hex_digest(HashAlgorithm::sha256, "other bytes")};
  struct Case {
    const char* name;
    std::string on_disk;  // "" for nothing, "<folder>", "<link>" for a link to a right file
    Checksum checksum;
    std::optional<std::uint64_t> size;
    bool matches;
  };
  const Case cases[] = {
      {"same bytes, digest alone", content, sha256, std::nullopt, true},
      {"same bytes, digest and size", content, sha1, content.size(), true},
      {"other bytes", "other bytes", sha256, std::nullopt, false},
      {"right digest, another size published", content, sha256, content.size() + 1, false},
      {"one byte short", content.substr(1), sha1, std::nullopt, false},
      {"empty file", std::string(), other, std::nullopt, false},
      {"nothing there", "", sha256, std::nullopt, false},
      {"a folder", "<folder>", sha256, std::nullopt, false},
      {"a link to the right file", "<link>", sha256, content.size(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const fs::path path = dir / "library.jar";
    if (c.on_disk == "<folder>") {
      fs::create_directory(path);
    } else if (c.on_disk == "<link>") {
      testing::write_file(dir / "elsewhere.jar", content);
      fs::create_symlink("elsewhere.jar", path);
    } else if (!c.on_disk.empty() || std::string_view(c.name) == "empty file") {
      testing::write_file(path, c.on_disk);
    }
    EXPECT_EQ(present_file_matches(path, c.checksum, c.size), c.matches);
  }
}

}  // namespace
}  // namespace veltane::net
