// Hasher over OpenSSL's EVP digests.
#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>

#include "errors.hpp"
#include "locales/catalogue.hpp"
#include "net/checksum.hpp"

namespace veltane::net {

// Keeps one OpenSSL digest context from construction to the final text. The constructor picks the
// digest and starts it, update may then run any number of times, and hex ends the computation, so
// it comes last and is called once. Context also remembers the algorithm, which the later error
// messages name.
struct Hasher::Context {
  struct Deleter {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Deleter> handle;
  HashAlgorithm algorithm;
};

Hasher::Hasher(HashAlgorithm algorithm) : context_(std::make_unique<Context>()) {
  context_->algorithm = algorithm;
  context_->handle.reset(EVP_MD_CTX_new());
  const EVP_MD* digest = algorithm == HashAlgorithm::sha1     ? EVP_sha1()
                         : algorithm == HashAlgorithm::sha256 ? EVP_sha256()
                         : algorithm == HashAlgorithm::sha512 ? EVP_sha512()
                                                              : EVP_md5();
  // The null test comes first, so a failed allocation never reaches the init call and both
  // failures give the same error.
  if (!context_->handle || EVP_DigestInit_ex(context_->handle.get(), digest, nullptr) != 1) {
    throw InstallerError(locales::translate(
        "net.error.hash_unavailable", {{"hash", std::string(hash_name(algorithm))}, {"library", "OpenSSL"}}));
  }
}

Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::update(std::string_view bytes) {
  if (EVP_DigestUpdate(context_->handle.get(), bytes.data(), bytes.size()) != 1) {
    throw InstallerError(
        locales::translate("net.error.hash_update", {{"hash", std::string(hash_name(context_->algorithm))}}));
  }
}

std::string Hasher::hex() {
  // The buffer fits the longest digest OpenSSL has; `length` receives the real size, for example
  // 20 bytes for SHA-1, giving 40 digits.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_->handle.get(), digest.data(), &length) != 1) {
    throw InstallerError(
        locales::translate("net.error.hash_final", {{"hash", std::string(hash_name(context_->algorithm))}}));
  }
  std::string text;
  text.reserve(2 * length);
  // Two digits per byte keep leading zeros: 10 becomes "0a", not "a".
  for (unsigned int i = 0; i < length; ++i) text += fmt::format("{:02x}", digest[i]);
  return text;
}

}  // namespace veltane::net
