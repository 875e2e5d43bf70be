// Digest names and checksum file reading; the Hasher is the platform's (hasher_*.cpp).
#include "net/checksum.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>

#include "errors.hpp"

namespace veltane::net {

std::string_view hash_name(HashAlgorithm algorithm) {
  switch (algorithm) {
    case HashAlgorithm::sha1:
      return "SHA-1";
    case HashAlgorithm::sha256:
      return "SHA-256";
    case HashAlgorithm::sha512:
      return "SHA-512";
    case HashAlgorithm::md5:
      return "MD5";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

// Two digits per digest byte: SHA-256 has 32 bytes, hence 64. parse_digest relies on this to
// reject digests of another length.
std::size_t hex_length(HashAlgorithm algorithm) {
  switch (algorithm) {
    case HashAlgorithm::sha1:
      return 40;
    case HashAlgorithm::sha256:
      return 64;
    case HashAlgorithm::sha512:
      return 128;
    case HashAlgorithm::md5:
      return 32;
  }
  return 0;
}

std::string hex_digest(HashAlgorithm algorithm, std::string_view bytes) {
  Hasher hasher(algorithm);
  hasher.update(bytes);
  return hasher.hex();
}

std::optional<Checksum> parse_checksum_file(HashAlgorithm algorithm, std::string_view text) {
  constexpr std::string_view whitespace = " \t\r\n";
  const std::size_t start = text.find_first_not_of(whitespace);
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  // Only the first word counts, so a file name after the digest is ignored. Without further
  // whitespace find_first_of gives npos and substr takes the rest. Text that is blank throughout
  // has already returned.
  return parse_digest(algorithm, text.substr(0, text.find_first_of(whitespace)));
}

std::optional<Checksum> parse_digest(HashAlgorithm algorithm, std::string_view digest) {
  if (digest.size() != hex_length(algorithm)) return std::nullopt;
  Checksum checksum{algorithm, {}};
  for (char c : digest) {
    // The cast matters: a negative char passed to isxdigit or tolower is undefined behaviour. One
    // wrong character rejects the whole digest; accepted ones are stored in lower case, as
    // Checksum::hex requires.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    checksum.hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return checksum;
}

}  // namespace veltane::net
