// Transfer and FileDownload: callbacks that never let an exception reach libcurl, and the HTTP
// client's error texts.
#include "net/transfer.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "errors.hpp"
#include "locales/catalogue.hpp"
#include "net/client.hpp"
#include "net/redact.hpp"
#include "net/request_plan.hpp"
#include "net/transfer_failure.hpp"
#include "runtime/interrupt.hpp"

namespace veltane::net {
namespace {

// The body of an error response is read only to keep the connection reusable, up to this much.
constexpr std::uint64_t discarded_body_limit = 64 * 1024;

// Codes not listed give an empty view, which status_text takes to mean that there is no phrase to
// print. 306, for example, gives "".
std::string_view reason_phrase(long status) {
  switch (status) {
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 511:
      return "Network Authentication Required";
    default:
      return "";
  }
}

// 404 becomes "404 Not Found", while an unlisted code such as 599 becomes plain "599", with no
// trailing space.
std::string status_text(long status) {
  std::string_view reason = reason_phrase(status);
  return reason.empty() ? std::to_string(status) : fmt::format("{} {}", status, reason);
}

// complete() asks only for codes outside 2xx, so the last return covers what is left: a redirect
// that was not followed, such as 304, or a code of 600 and above.
const char* status_kind(long status) {
  if (status >= 400 && status < 500) return "net.status.client_error";
  if (status >= 500 && status < 600) return "net.status.server_error";
  return "net.status.unexpected";
}

std::string bytes_text(std::uint64_t bytes) {
  return std::to_string(bytes);
}

}  // namespace

std::string decode_error_text(const std::string& url, std::string_view cause) {
  // nlohmann's messages start with an internal tag like "[json.exception.parse_error.101] ".
  if (cause.rfind("[json.exception.", 0) == 0) {
    // The tag ends at the first "] ", and both characters go with it:
    // "[json.exception.parse_error.101] parse error" leaves "parse error". Without that ending the
    // cause is kept whole.
    std::size_t end = cause.find("] ");
    if (end != std::string_view::npos) cause.remove_prefix(end + 2);
  }
  return locales::translate("net.error.decode",
                            {{"url", redact_credentials(url)}, {"cause", std::string(cause)}});
}

Transfer::Transfer(std::string url, BodyLimit limit, BodySink sink)
    : url_(std::move(url)), limit_(limit), sink_(std::move(sink)) {
  Client::instance().configure(easy_, url_);
  // libcurl keeps this pointer and writes to it during the transfer. The array starts zeroed, so
  // it reads as an empty string when libcurl has no details to add.
  easy_.set(CURLOPT_ERRORBUFFER, error_text_.data());
  easy_.set(CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  easy_.set(CURLOPT_WRITEDATA, static_cast<void*>(this));
  if (limit_.compressed) Client::instance().accept_gzip(easy_);
}

// An exception must not unwind through libcurl's C frames. It is parked in sink_failure_ and the
// error return ends the transfer, after which complete() rethrows it on the caller's side.
size_t Transfer::on_body(char* data, size_t size, size_t count, void* self) noexcept {
  auto* transfer = static_cast<Transfer*>(self);
  try {
    return transfer->receive(std::string_view(data, size * count));
  } catch (...) {
    transfer->sink_failure_ = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
}

size_t Transfer::receive(std::string_view piece) {
  // The status and the announced size are looked at only until the first bytes are counted. The
  // headers have been read by then, so the response code is known.
  if (received_ == 0 && !rejected_status_) {
    long code = easy_.info_long(CURLINFO_RESPONSE_CODE);
    rejected_status_ = code < 200 || code >= 300;
    // A body announced too large is refused before anything of it is stored. (A compressed body announces
    // its compressed size: the decoded bytes are held to the limit as they arrive.)
    if (!rejected_status_) {
      const curl_off_t announced = easy_.info_off(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T);
      // libcurl gives -1 when no length was announced. The test keeps that from turning into a
      // huge unsigned size that check_limit would refuse.
      if (announced > 0) check_limit(static_cast<std::uint64_t>(announced));
    }
  }
  // Counting comes before the limit check and the sink, so the piece that crosses the limit is
  // never stored. With a limit of 4096 and 4000 bytes received, a piece of 200 makes 4200 and
  // throws.
  received_ += piece.size();
  // A rejected body never reaches the sink. Exactly 65536 bytes are still read and dropped; one
  // more aborts with a write error, which complete() passes over in favour of the status.
  if (rejected_status_) return received_ > discarded_body_limit ? CURL_WRITEFUNC_ERROR : piece.size();
  check_limit(received_);
  sink_(piece);
  return piece.size();
}

// A size equal to the limit passes. The exception is thrown inside libcurl's callback, so it
// reaches the caller through sink_failure_.
void Transfer::check_limit(std::uint64_t size) const {
  if (size <= limit_.bytes) return;
  const std::string shown_url = redact_credentials(url_);
  throw InstallerError(locales::translate(
      limit_.published ? "net.error.larger_than_published" : "net.error.larger_than_accepted",
      {{"kind", locales::translate(limit_.kind)}, {"url", shown_url}, {"bytes", bytes_text(limit_.bytes)}}));
}

std::uint64_t Transfer::size_bound() const {
  // A compressed body announces its compressed size, which says nothing about the decoded one.
  if (limit_.compressed) return limit_.bytes;
  const curl_off_t announced = easy_.info_off(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T);
  // The sign is tested before the cast because -1 means unknown. An announced size above the limit
  // also falls through, so the result never exceeds limit_.bytes.
  if (announced >= 0 && static_cast<std::uint64_t>(announced) <= limit_.bytes) {
    return static_cast<std::uint64_t>(announced);
  }
  return limit_.bytes;
}

long Transfer::status() const {
  return easy_.info_long(CURLINFO_RESPONSE_CODE);
}

std::optional<std::string> Transfer::content_type() const {
  return easy_.info_text(CURLINFO_CONTENT_TYPE);
}

void Transfer::perform() {
  complete(perform_in_run(easy_.get()));
}

// The order of the checks decides which error is reported: interruption, the sink's own exception,
// a refused redirect, a stall, other transport failures, and last the status. Each one throws, so
// reaching the end means success.
void Transfer::complete(CURLcode result) {
  // An interruption aborts transfers from the progress callback; whatever libcurl reports then, the
  // run is interrupted, not failed.
  runtime::interrupt::check();
  auto& log = Client::instance().log();
  const std::string shown_url = redact_credentials(url_);
  // This comes before any look at the result, because libcurl knows only that the write callback
  // failed. The stored exception has the real reason, including a body over the limit.
  if (sink_failure_) {
    log.debug("GET {} failed while storing the body", shown_url);
    std::rethrow_exception(sink_failure_);
  }
  const long code = status();
  // Code 0 means no response arrived. That is left to the transport checks instead of being
  // reported as a bad status.
  const bool status_failed = code != 0 && (code < 200 || code >= 300);
  // The redirect count tells a refused redirect from a first URL whose scheme is unsupported,
  // which goes to the general transport error below.
  if (result == CURLE_UNSUPPORTED_PROTOCOL && easy_.info_long(CURLINFO_REDIRECT_COUNT) > 0) {
    // libcurl follows redirects to https only (see Client::configure); it has already moved its
    // effective address to the target it refused.
    const std::string target = easy_.info_text(CURLINFO_EFFECTIVE_URL).value_or("");
    std::string message = locales::translate("net.error.redirect_not_https",
                                             {{"url", shown_url}, {"target", redact_credentials(target)}});
    log.debug("GET {} -> {}", shown_url, message);
    throw InstallerError(message);
  }
  if (result == CURLE_ABORTED_BY_CALLBACK && easy_.stall_watch().stalled) {
    // The cast drops fractions: a limit of 1.5 seconds would be shown as 1.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(easy_.stall_watch().limit).count();
    std::string message = locales::translate(
        "net.error.stalled",
        {{"action", locales::translate(code == 0 ? "net.action.sending" : "net.action.reading")},
         {"url", shown_url},
         {"seconds", std::to_string(seconds)}});
    log.debug("GET {} -> {}", shown_url, message);
    throw InstallerError(message);
  }
  // A write error on a bad status comes from receive() giving up on a long error body, so a 500
  // with 100 KB of text is reported as a 500. Any other failure, such as a lost connection, is
  // reported as such even when a bad status had arrived.
  if (result != CURLE_OK && !(status_failed && result == CURLE_WRITE_ERROR)) {
    const std::string cause = describe_transfer_failure(
        {result, shown_url, error_text_.data(), easy_.info_long(CURLINFO_OS_ERRNO)});
    // Too many redirects is tested first: the code is then the last redirect's, such as 302, and
    // would otherwise read as a failure while reading.
    const char* action = result == CURLE_TOO_MANY_REDIRECTS ? "net.action.redirecting"
                         : code == 0                        ? "net.action.sending"
                                                            : "net.action.reading";
    std::string message = locales::translate(
        "net.error.transfer", {{"action", locales::translate(action)}, {"url", shown_url}, {"cause", cause}});
    log.debug("GET {} -> {}", shown_url, message);
    throw InstallerError(message);
  }
  if (status_failed) {
    // After redirects this names the address that gave the status, not the one first asked for.
    auto final_url = easy_.info_text(CURLINFO_EFFECTIVE_URL).value_or(url_);
    log.debug("GET {} -> {}", shown_url, code);
    throw InstallerError(
        locales::translate("net.error.status", {{"kind", locales::translate(status_kind(code))},
                                                {"status", status_text(code)},
                                                {"url", redact_credentials(final_url)}}));
  }
  log.debug("GET {} -> {}, {} bytes", shown_url, code, received_);
}

// The sink captures this and uses file_ and hasher_. transfer_ is declared after them, so it is
// built last and destroyed first, and its sink never outlives what it writes to.
FileDownload::FileDownload(std::string url, std::filesystem::path destination, BodyLimit limit,
                           std::optional<Checksum> expected)
    : destination_(std::move(destination)),
      expected_(std::move(expected)),
      transfer_(std::move(url), limit, [this](std::string_view piece) {
        // The sink runs only for accepted pieces, so an error status or a body refused by its
        // announced size creates no file.
        if (!file_) file_.emplace(destination_, files::AtomicFileMode::download);
        if (hasher_) hasher_->update(piece);
        file_->write(piece);
      }) {
  if (expected_) hasher_.emplace(expected_->algorithm);
}

void FileDownload::perform() {
  // Calls this class's complete(), not transfer_.perform(), which would skip the size check, the
  // checksum and the commit.
  complete(perform_in_run(transfer_.handle()));
}

void FileDownload::complete(CURLcode result) {
  // Throws on any failure, so nothing below runs and the file stays uncommitted.
  transfer_.complete(result);
  if (!file_)
    file_.emplace(destination_,
                  files::AtomicFileMode::download);  // an empty body still makes an (empty) file
  const BodyLimit& limit = transfer_.limit();
  // A longer body was already cut off in receive(), so a difference here means a short one: 900
  // bytes received of a published 1000. Under a plain cap, fewer bytes are normal.
  if (limit.published && transfer_.received_bytes() != limit.bytes) {
    throw InstallerError(
        locales::translate("net.error.size_differs", {{"kind", locales::translate(limit.kind)},
                                                      {"url", redact_credentials(transfer_.url())},
                                                      {"received", bytes_text(transfer_.received_bytes())},
                                                      {"bytes", bytes_text(limit.bytes)}}));
  }
  // hasher_ is set exactly when expected_ is, so the dereference holds. An empty body is compared
  // by the digest of no bytes.
  if (expected_) check_checksum(transfer_.url(), *expected_, hasher_->hex());
  // Last on purpose: the destination is replaced only after every check has passed.
  file_->commit();
}

void check_checksum(const std::string& url, const Checksum& expected, const std::string& received) {
  // A plain text comparison that minds letter case: "AB" and "ab" count as different digests.
  if (received == expected.hex) return;
  throw InstallerError(
      locales::translate("net.error.checksum_differs", {{"url", redact_credentials(url)},
                                                        {"hash", std::string(hash_name(expected.algorithm))},
                                                        {"expected", expected.hex},
                                                        {"received", received}}));
}

}  // namespace veltane::net
