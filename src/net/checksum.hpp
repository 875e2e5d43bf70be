// Checksums of downloaded files: SHA-1, SHA-256, SHA-512 and MD5 over streamed bytes, and the digests
// that a Maven repository publishes beside a file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace veltane::net {

enum class HashAlgorithm { sha1, sha256, sha512, md5 };

// "SHA-1", "SHA-256", "SHA-512" or "MD5", for messages.
std::string_view hash_name(HashAlgorithm algorithm);
// The length of the algorithm's digest in hexadecimal digits.
std::size_t hex_length(HashAlgorithm algorithm);

struct Checksum {
  HashAlgorithm algorithm = HashAlgorithm::sha1;
  std::string hex;  // lower-case hexadecimal
};

// A running digest over bytes given in pieces.
class Hasher {
 public:
  explicit Hasher(HashAlgorithm algorithm);
  ~Hasher();
  Hasher(Hasher&&) noexcept;
  Hasher& operator=(Hasher&&) noexcept;

  void update(std::string_view bytes);
  // The lower-case hexadecimal digest; the hasher is spent afterwards.
  std::string hex();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

std::string hex_digest(HashAlgorithm algorithm, std::string_view bytes);

// Reads a checksum file's text ("<hex>" or "<hex>  <file name>", as sha1sum writes it, in either case).
// An empty optional when it does not start with a digest of the algorithm's length.
std::optional<Checksum> parse_checksum_file(HashAlgorithm algorithm, std::string_view text);

// A digest given as a document's value: exactly the algorithm's hexadecimal digits, in either case.
std::optional<Checksum> parse_digest(HashAlgorithm algorithm, std::string_view text);

}  // namespace veltane::net
