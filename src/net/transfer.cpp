// Transfer and FileDownload: callbacks that never let an exception reach libcurl, and the HTTP
// client's error texts.
#include "net/transfer.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "errors.hpp"
#include "net/client.hpp"
#include "net/redact.hpp"
#include "net/request_plan.hpp"
#include "ui/interrupt.hpp"

namespace veltane::net {
namespace {

// The body of an error response is read only to keep the connection reusable, up to this much.
constexpr std::uint64_t discarded_body_limit = 64 * 1024;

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

std::string status_text(long status) {
  std::string_view reason = reason_phrase(status);
  return reason.empty() ? std::to_string(status) : fmt::format("{} {}", status, reason);
}

const char* status_kind(long status) {
  if (status >= 400 && status < 500) return "client error";
  if (status >= 500 && status < 600) return "server error";
  return "unexpected status";
}

}  // namespace

std::string decode_error_text(const std::string& url, std::string_view cause) {
  // nlohmann's messages start with an internal tag like "[json.exception.parse_error.101] ".
  if (cause.rfind("[json.exception.", 0) == 0) {
    std::size_t end = cause.find("] ");
    if (end != std::string_view::npos) cause.remove_prefix(end + 2);
  }
  return fmt::format("error decoding response body for url ({}): {}", redact_credentials(url), cause);
}

Transfer::Transfer(std::string url, BodySink sink) : url_(std::move(url)), sink_(std::move(sink)) {
  Client::instance().configure(easy_, url_);
  easy_.set(CURLOPT_ERRORBUFFER, error_text_.data());
  easy_.set(CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  easy_.set(CURLOPT_WRITEDATA, static_cast<void*>(this));
}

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
  if (received_ == 0 && !rejected_status_) {
    long code = easy_.info_long(CURLINFO_RESPONSE_CODE);
    rejected_status_ = code < 200 || code >= 300;
  }
  received_ += piece.size();
  if (rejected_status_) return received_ > discarded_body_limit ? CURL_WRITEFUNC_ERROR : piece.size();
  sink_(piece);
  return piece.size();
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

void Transfer::complete(CURLcode result) {
  // An interruption aborts transfers from the progress callback; whatever libcurl reports then, the
  // run is interrupted, not failed.
  ui::interrupt::check();
  auto& log = Client::instance().log();
  const std::string shown_url = redact_credentials(url_);
  if (sink_failure_) {
    log.debug("GET {} failed while storing the body", shown_url);
    std::rethrow_exception(sink_failure_);
  }
  const long code = status();
  const bool status_failed = code != 0 && (code < 200 || code >= 300);
  if (result != CURLE_OK && !(status_failed && result == CURLE_WRITE_ERROR)) {
    std::string cause = curl_easy_strerror(result);
    if (error_text_[0] != '\0') cause += fmt::format(": {}", error_text_.data());
    const char* kind = result == CURLE_TOO_MANY_REDIRECTS ? "error following redirect"
                       : code == 0                        ? "error sending request"
                                                          : "error reading response body";
    std::string message = fmt::format("{} for url ({}): {}", kind, shown_url, cause);
    log.debug("GET {} -> {}", shown_url, message);
    throw InstallerError(message);
  }
  if (status_failed) {
    auto final_url = easy_.info_text(CURLINFO_EFFECTIVE_URL).value_or(url_);
    log.debug("GET {} -> {}", shown_url, code);
    throw InstallerError(fmt::format("HTTP status {} ({}) for url ({})", status_kind(code), status_text(code),
                                     redact_credentials(final_url)));
  }
  log.debug("GET {} -> {}, {} bytes", shown_url, code, received_);
}

FileDownload::FileDownload(std::string url, std::filesystem::path destination)
    : destination_(std::move(destination)), transfer_(std::move(url), [this](std::string_view piece) {
        if (!file_) file_.emplace(destination_);
        file_->write(piece);
      }) {}

void FileDownload::perform() {
  complete(perform_in_run(transfer_.handle()));
}

void FileDownload::complete(CURLcode result) {
  transfer_.complete(result);
  if (!file_) file_.emplace(destination_);  // an empty body still makes an (empty) file
  file_->commit();
}

}  // namespace veltane::net
