// download_verified: AtomicFile + Transfer with a SHA-1 over the streamed body.
#include "net/verified_download.hpp"

#include <algorithm>
#include <cctype>

#include "errors.hpp"
#include "files/atomic_file.hpp"
#include "locales/catalogue.hpp"
#include "net/checksum.hpp"
#include "net/redact.hpp"
#include "net/transfer.hpp"

namespace veltane::net {
namespace {

// The unsigned char parameter matters: std::tolower is undefined for negative values other than
// EOF, which a plain char can hold.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string sha1_hex(std::string_view bytes) {
  return hex_digest(HashAlgorithm::sha1, bytes);
}

void download_verified(const std::string& url, const std::filesystem::path& destination,
                       const ExpectedFile& expected, const BodyLimit& cap) {
  files::AtomicFile file(destination, files::AtomicFileMode::download);
  Hasher hash(HashAlgorithm::sha1);
  std::uint64_t size = 0;
  // The tighter bound wins: with a cap of 1000 bytes, a published size of 400 gives a limit made
  // from 400, while one of 2000 leaves the cap in force.
  const BodyLimit limit = expected.size <= cap.bytes ? published_size(expected.size, cap.kind) : cap;
  // Counter, hash and file see the same pieces in the same order, so the digest covers what was
  // written. They are captured by reference and must be declared before the transfer.
  Transfer transfer(url, limit, [&](std::string_view piece) {
    size += piece.size();
    hash.update(piece);
    file.write(piece);
  });
  transfer.perform();
  const std::string received = hash.hex();
  // The limit only stops a body that is too long; a short one is caught here. Only the published
  // hash is lowered, so this relies on hex() giving lower case.
  if (size != expected.size || received != lower(expected.sha1)) {
    throw InstallerError(
        locales::translate("net.error.download_differs", {{"url", redact_credentials(url)},
                                                          {"expected", lower(expected.sha1)},
                                                          {"expected_bytes", std::to_string(expected.size)},
                                                          {"received", received},
                                                          {"received_bytes", std::to_string(size)}}));
  }
  // Reached only after both checks pass; an exception from the transfer or the comparison skips
  // it.
  file.commit();
}

}  // namespace veltane::net
