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

#include "net/curl_handles.hpp"
#include "net/partial_file.hpp"

namespace veltane::net {

class Transfer {
 public:
  // Receives the body in pieces, only for a successful (2xx) response. An exception it throws aborts
  // the transfer and is rethrown by complete().
  using BodySink = std::function<void(std::string_view piece)>;

  Transfer(std::string url, BodySink sink);
  // Pinned: libcurl's callbacks point at this object.
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* handle() const noexcept { return easy_.get(); }
  const std::string& url() const noexcept { return url_; }

  // Runs the transfer on this thread (on the run's driver when there is a RequestPlan), then complete().
  void perform();
  // Turns libcurl's result into success or an InstallerError in the HTTP diagnostic form: transport
  // failures, a status outside 2xx (naming status and URL), or the sink's own exception. After SIGINT or
  // SIGTERM it throws ui::interrupt::InterruptedError instead.
  void complete(CURLcode result);

  // After completion: the final status (after redirects) and the Content-Type header, if any.
  long status() const;
  std::optional<std::string> content_type() const;
  std::uint64_t received_bytes() const noexcept { return received_; }

 private:
  static size_t on_body(char* data, size_t size, size_t count, void* self) noexcept;
  size_t receive(std::string_view piece);

  EasyHandle easy_;
  std::string url_;
  BodySink sink_;
  std::exception_ptr sink_failure_;
  std::array<char, CURL_ERROR_SIZE> error_text_{};
  bool rejected_status_ = false;
  std::uint64_t received_ = 0;
};

// A download of `url` into `destination`: the body streams into a PartialFile created when the first
// byte arrives, and complete() renames it over the destination. Destroyed before success, it leaves
// the destination untouched and no temporary file behind.
class FileDownload {
 public:
  FileDownload(std::string url, std::filesystem::path destination);

  CURL* handle() const noexcept { return transfer_.handle(); }
  const std::filesystem::path& destination() const noexcept { return destination_; }

  void perform();
  void complete(CURLcode result);

 private:
  std::filesystem::path destination_;
  std::optional<PartialFile> file_;
  Transfer transfer_;
};

// The HTTP client's diagnostic for a body that could not be decoded.
std::string decode_error_text(const std::string& url, std::string_view cause);

}  // namespace veltane::net
