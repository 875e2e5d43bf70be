// Digests over streamed bytes and the checksum files a Maven repository publishes.
#include "net/checksum.hpp"

#include <gtest/gtest.h>

namespace veltane::net {
namespace {

TEST(Hasher, PiecesGiveTheDigestOfTheWhole) {
  Hasher sha256(HashAlgorithm::sha256);
  sha256.update("ab");
  sha256.update("c");
  EXPECT_EQ(sha256.hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex_digest(HashAlgorithm::sha1, "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(ParseChecksumFile, TakesTheLeadingDigestOfTheRightLength) {
  const std::string sha1(40, 'a');
  const std::string sha256 = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  struct Case {
    HashAlgorithm algorithm;
    std::string text;
    std::optional<std::string> digest;
  };
  const Case cases[] = {
      {HashAlgorithm::sha1, sha1, sha1},
      {HashAlgorithm::sha1, sha1 + "\n", sha1},
      {HashAlgorithm::sha1, "  " + sha1 + "  wendle-1.2.0.jar\r\n", sha1},  // sha1sum's form
      {HashAlgorithm::sha256, sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {HashAlgorithm::sha256, sha1, std::nullopt},  // a SHA-1 where a SHA-256 belongs
      {HashAlgorithm::sha1, sha1 + "a", std::nullopt},
      {HashAlgorithm::sha1, std::string(39, 'a') + "g", std::nullopt},
      {HashAlgorithm::sha1, "", std::nullopt},
      {HashAlgorithm::sha1, "<html>404</html>", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_checksum_file(c.algorithm, c.text);
    ASSERT_EQ(parsed.has_value(), c.digest.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->hex, *c.digest);
      EXPECT_EQ(parsed->algorithm, c.algorithm);
    }
  }
}

}  // namespace
}  // namespace veltane::net
