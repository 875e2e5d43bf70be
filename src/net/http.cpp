// The fetches of the net module, each one Transfer through CLIENT.
#include "net/http.hpp"

#include <limits>

#include "net/text_decoding.hpp"
#include "net/transfer.hpp"
#include "ui/interrupt.hpp"

namespace veltane::net {
namespace {

struct Body {
  std::string bytes;
  std::optional<std::string> content_type;
};

Body fetch(const std::string& url, BodyLimit limit) {
  Body body;
  Transfer transfer(url, limit, [&body](std::string_view piece) { body.bytes.append(piece); });
  transfer.perform();
  body.content_type = transfer.content_type();
  return body;
}

}  // namespace

std::string get_bytes(const std::string& url, BodyLimit limit) {
  return fetch(url, limit).bytes;
}

std::optional<std::string> get_bytes_if_present(const std::string& url, BodyLimit limit) {
  std::string bytes;
  Transfer transfer(url, limit, [&bytes](std::string_view piece) { bytes.append(piece); });
  const CURLcode result = perform_alone(transfer.handle());
  ui::interrupt::check();
  if (result == CURLE_OK && transfer.status() == 404) return std::nullopt;
  transfer.complete(result);
  return bytes;
}

std::string get_text(const std::string& url) {
  Body body = fetch(url, json_document_limit);
  return decode_text(body.bytes, body.content_type.value_or(""));
}

Json get_json_document(const std::string& url) {
  std::string bytes = get_bytes(url, json_document_limit);
  try {
    return parse_json_strict(bytes);
  } catch (const DecodeError& error) {
    throw_decode_error(url, error);
  }
}

void throw_decode_error(const std::string& url, const DecodeError& error) {
  throw InstallerError(decode_error_text(url, error.what()));
}

void download_file(const std::string& url, const std::filesystem::path& destination, BodyLimit limit,
                   std::optional<Checksum> expected) {
  FileDownload download(url, destination, limit, std::move(expected));
  download.perform();
}

}  // namespace veltane::net
