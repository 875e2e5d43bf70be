// Hasher over Windows' CNG digests (bcrypt), so that the Windows build ships no OpenSSL.
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>
#include <fmt/format.h>

#include <vector>

#include "errors.hpp"
#include "locales/catalogue.hpp"
#include "net/checksum.hpp"

namespace veltane::net {

// Computes a digest piece by piece: the constructor opens a CNG provider and creates a hash object
// on it, update feeds in bytes, and hex finishes the hash and writes it as lower-case digits. The
// handles and the algorithm live in Context, which the methods share. Call update as often as
// needed, then hex once, since a finished hash object takes no more data.
struct Hasher::Context {
  struct AlgorithmDeleter {
    void operator()(void* algorithm) const noexcept { BCryptCloseAlgorithmProvider(algorithm, 0); }
  };
  struct HashDeleter {
    void operator()(void* hash) const noexcept { BCryptDestroyHash(hash); }
  };
  std::unique_ptr<void, AlgorithmDeleter> algorithm_handle;
  std::unique_ptr<void, HashDeleter> hash;
  std::vector<unsigned char> state;
  HashAlgorithm algorithm;
};

Hasher::Hasher(HashAlgorithm algorithm) : context_(std::make_unique<Context>()) {
  context_->algorithm = algorithm;
  const auto unavailable = [&] {
    return InstallerError(locales::translate(
        "net.error.hash_unavailable", {{"hash", std::string(hash_name(algorithm))}, {"library", "Windows"}}));
  };
  BCRYPT_ALG_HANDLE provider = nullptr;
  // The last branch takes whatever is not named above, so a new HashAlgorithm value needs its own
  // branch or it is hashed as MD5.
  const wchar_t* name = algorithm == HashAlgorithm::sha1     ? BCRYPT_SHA1_ALGORITHM
                        : algorithm == HashAlgorithm::sha256 ? BCRYPT_SHA256_ALGORITHM
                        : algorithm == HashAlgorithm::sha512 ? BCRYPT_SHA512_ALGORITHM
                                                             : BCRYPT_MD5_ALGORITHM;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, name, nullptr, 0))) {
    throw unavailable();
  }
  // Owned at once, so the provider is closed if a later step throws.
  context_->algorithm_handle.reset(provider);
  DWORD state_size = 0;
  ULONG got = 0;
  if (!BCRYPT_SUCCESS(BCryptGetProperty(provider, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&state_size),
                                        sizeof state_size, &got, 0))) {
    throw unavailable();
  }
  // CNG keeps the running hash in this buffer, whose size it reports per algorithm, so the vector
  // must not be resized once the hash exists.
  context_->state.resize(state_size);
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, context_->state.data(), state_size, nullptr, 0, 0))) {
    throw unavailable();
  }
  context_->hash.reset(hash);
}

Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::update(std::string_view bytes) {
  while (!bytes.empty()) {
    // CNG takes a 32-bit length, so larger input goes in pieces of at most 1 GiB: 2.5 GiB becomes
    // 1, 1 and 0.5. Empty input makes no call.
    const ULONG chunk = bytes.size() > 0x40000000U ? 0x40000000U : static_cast<ULONG>(bytes.size());
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    if (!BCRYPT_SUCCESS(BCryptHashData(context_->hash.get(), data, chunk, 0))) {
      throw InstallerError(locales::translate("net.error.hash_update",
                                              {{"hash", std::string(hash_name(context_->algorithm))}}));
    }
    bytes.remove_prefix(chunk);
  }
}

std::string Hasher::hex() {
  unsigned char digest[64] = {};
  // CNG wants the exact digest size, half the number of hex digits: 64 digits for SHA-256 give 32
  // bytes.
  const auto length = static_cast<ULONG>(hex_length(context_->algorithm) / 2);
  if (!BCRYPT_SUCCESS(BCryptFinishHash(context_->hash.get(), digest, length, 0))) {
    throw InstallerError(
        locales::translate("net.error.hash_final", {{"hash", std::string(hash_name(context_->algorithm))}}));
  }
  std::string text;
  text.reserve(2 * length);
  for (ULONG i = 0; i < length; ++i) text += fmt::format("{:02x}", digest[i]);
  return text;
}

}  // namespace veltane::net
