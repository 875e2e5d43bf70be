// One GET request through CLIENT: an easy handle with every client setting whose body goes to a sink.
// Run it alone with perform(), or add handle() to a MultiHandle and call complete() with the result
// libcurl reports, so many transfers share one multi handle and the client's pool.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/atomic_file.hpp"
#include "net/checksum.hpp"
#include "net/curl_handles.hpp"

namespace veltane::net {

// The most bytes a response body may have. A body that announces more is refused before its first byte
// is stored; one that grows past it is cut off while it streams, so nothing larger is ever held or
// written. `published` says the size came from the service (a file's recorded size), not from our caps.
// `compressed` asks for the body gzip-compressed (Accept-Encoding), for text that shrinks several times
// (JSON); the limit holds for the decoded bytes, so a small compressed body cannot unpack past it.
struct BodyLimit {
  std::uint64_t bytes = 0;
  std::string_view kind;  // what the body is, for the message: a catalogue key ("net.kind.library_jar")
  bool published = false;
  bool compressed = false;
};

// Real documents are kilobytes; the largest real library jars are a few megabytes.
inline constexpr BodyLimit json_document_limit{16u << 20, "net.kind.json_document", false, true};
inline constexpr BodyLimit checksum_file_limit{4u << 10, "net.kind.checksum_file"};
inline constexpr BodyLimit library_jar_limit{64u << 20, "net.kind.library_jar"};
inline constexpr BodyLimit server_jar_limit{512u << 20, "net.kind.server_jar"};

// A limit from a size the service published for the file.
constexpr BodyLimit published_size(std::uint64_t bytes, std::string_view kind) {
  return BodyLimit{bytes, kind, true};
}

class Transfer {
 public:
  // Receives the body in pieces, only for a successful (2xx) response. An exception it throws aborts
  // the transfer and is rethrown by complete().
  using BodySink = std::function<void(std::string_view piece)>;

  Transfer(std::string url, BodyLimit limit, BodySink sink);
  // Pinned: libcurl's callbacks point at this object.
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* handle() const noexcept { return easy_.get(); }
  const std::string& url() const noexcept { return url_; }

  // Runs the transfer on this thread (on the run's driver when there is a RequestPlan), then complete().
  void perform();
  // Turns libcurl's result into success or an InstallerError in the HTTP diagnostic form: transport
  // failures, a redirect to anything but https (naming both addresses), a status outside 2xx (naming
  // status and URL), a body over the limit, or the sink's own exception. After SIGINT or SIGTERM it
  // throws runtime::interrupt::InterruptedError instead.
  void complete(CURLcode result);

  // After completion: the final status (after redirects) and the Content-Type header, if any.
  long status() const;
  std::optional<std::string> content_type() const;
  std::uint64_t received_bytes() const noexcept { return received_; }
  const BodyLimit& limit() const noexcept { return limit_; }
  // While the body arrives: the most bytes it can have, its announced size when there is one (and it was
  // not asked for compressed), else the limit. Reserving this much up front spares a growing buffer its
  // copies.
  std::uint64_t size_bound() const;

 private:
  static size_t on_body(char* data, size_t size, size_t count, void* self) noexcept;
  size_t receive(std::string_view piece);
  void check_limit(std::uint64_t size) const;

  EasyHandle easy_;
  std::string url_;
  BodyLimit limit_;
  BodySink sink_;
  std::exception_ptr sink_failure_;
  std::array<char, CURL_ERROR_SIZE> error_text_{};
  bool rejected_status_ = false;
  std::uint64_t received_ = 0;
};

// A download of `url` into `destination`: the body streams into an AtomicFile created when the first
// byte arrives, and complete() renames it over the destination, after checking `expected` when given
// and, under a published size limit, that the body has exactly that size.
// Destroyed before success, or failing, it leaves the destination untouched and no temporary file behind.
class FileDownload {
 public:
  FileDownload(std::string url, std::filesystem::path destination, BodyLimit limit,
               std::optional<Checksum> expected = std::nullopt);

  CURL* handle() const noexcept { return transfer_.handle(); }
  const std::filesystem::path& destination() const noexcept { return destination_; }

  void perform();
  void complete(CURLcode result);

 private:
  std::filesystem::path destination_;
  std::optional<files::AtomicFile> file_;
  std::optional<Checksum> expected_;
  std::optional<Hasher> hasher_;
  Transfer transfer_;
};

// Fails with an InstallerError naming the URL and both digests unless `received` equals `expected`.
void check_checksum(const std::string& url, const Checksum& expected, const std::string& received);

// The HTTP client's diagnostic for a body that could not be decoded.
std::string decode_error_text(const std::string& url, std::string_view cause);

}  // namespace veltane::net
