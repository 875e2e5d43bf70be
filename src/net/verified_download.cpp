// download_verified: PartialFile + Transfer with an OpenSSL EVP SHA-1 over the streamed body.
#include "net/verified_download.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "errors.hpp"
#include "net/partial_file.hpp"
#include "net/redact.hpp"
#include "net/transfer.hpp"

namespace veltane::net {
namespace {

class Sha1 {
 public:
  Sha1() : context_(EVP_MD_CTX_new()) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha1(), nullptr) != 1) {
      throw InstallerError("SHA-1 is not available from OpenSSL");
    }
  }
  void update(std::string_view bytes) {
    if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) {
      throw InstallerError("SHA-1 update failed");
    }
  }
  std::string hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1) {
      throw InstallerError("SHA-1 finalisation failed");
    }
    std::string text;
    for (unsigned int i = 0; i < length; ++i) text += fmt::format("{:02x}", digest[i]);
    return text;
  }

 private:
  struct Deleter {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Deleter> context_;
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string sha1_hex(std::string_view bytes) {
  Sha1 hash;
  hash.update(bytes);
  return hash.hex();
}

void download_verified(const std::string& url, const std::filesystem::path& destination,
                       const ExpectedFile& expected) {
  PartialFile file(destination);
  Sha1 hash;
  std::uint64_t size = 0;
  Transfer transfer(url, [&](std::string_view piece) {
    size += piece.size();
    hash.update(piece);
    file.write(piece);
  });
  transfer.perform();
  const std::string received = hash.hex();
  if (size != expected.size || received != lower(expected.sha1)) {
    throw InstallerError(fmt::format(
        "The file downloaded from {} does not match its published checksum: expected SHA-1 {} and {} bytes, "
        "received SHA-1 {} and {} bytes",
        redact_credentials(url), lower(expected.sha1), expected.size, received, size));
  }
  file.commit();
}

}  // namespace veltane::net
