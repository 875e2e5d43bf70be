// Digest names and checksum file reading; the Hasher is the platform's (hasher_*.cpp).
#include "net/checksum.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>

#include "errors.hpp"

namespace veltane::net {

std::string_view hash_name(HashAlgorithm algorithm) {
  return algorithm == HashAlgorithm::sha1 ? "SHA-1" : "SHA-256";
}

std::string hex_digest(HashAlgorithm algorithm, std::string_view bytes) {
  Hasher hasher(algorithm);
  hasher.update(bytes);
  return hasher.hex();
}

std::optional<Checksum> parse_checksum_file(HashAlgorithm algorithm, std::string_view text) {
  const std::size_t length = algorithm == HashAlgorithm::sha1 ? 40 : 64;
  constexpr std::string_view whitespace = " \t\r\n";
  const std::size_t start = text.find_first_not_of(whitespace);
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  const std::string_view digest = text.substr(0, text.find_first_of(whitespace));
  if (digest.size() != length) return std::nullopt;
  Checksum checksum{algorithm, {}};
  for (char c : digest) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    checksum.hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return checksum;
}

}  // namespace veltane::net
