// Hasher over OpenSSL's EVP digests, and checksum file reading.
#include "net/checksum.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <cctype>

#include "errors.hpp"

namespace veltane::net {

struct Hasher::Context {
  struct Deleter {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Deleter> handle;
  HashAlgorithm algorithm;
};

std::string_view hash_name(HashAlgorithm algorithm) {
  return algorithm == HashAlgorithm::sha1 ? "SHA-1" : "SHA-256";
}

Hasher::Hasher(HashAlgorithm algorithm) : context_(std::make_unique<Context>()) {
  context_->algorithm = algorithm;
  context_->handle.reset(EVP_MD_CTX_new());
  const EVP_MD* digest = algorithm == HashAlgorithm::sha1 ? EVP_sha1() : EVP_sha256();
  if (!context_->handle || EVP_DigestInit_ex(context_->handle.get(), digest, nullptr) != 1) {
    throw InstallerError(fmt::format("{} is not available from OpenSSL", hash_name(algorithm)));
  }
}

Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::update(std::string_view bytes) {
  if (EVP_DigestUpdate(context_->handle.get(), bytes.data(), bytes.size()) != 1) {
    throw InstallerError(fmt::format("{} update failed", hash_name(context_->algorithm)));
  }
}

std::string Hasher::hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_->handle.get(), digest.data(), &length) != 1) {
    throw InstallerError(fmt::format("{} finalisation failed", hash_name(context_->algorithm)));
  }
  std::string text;
  text.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) text += fmt::format("{:02x}", digest[i]);
  return text;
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
