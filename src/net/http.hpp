// Every network access: the process-wide HTTP client CLIENT (one shared connection pool) and the fetches.
// Each fetch fails with an InstallerError in the HTTP client's diagnostic form (error kind, URL, cause).
// Within a run the fetches go through the run's RequestPlan (net/request_plan.hpp): one answer per URL.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "errors.hpp"
#include "net/transfer.hpp"
#include "text/json_record.hpp"

namespace veltane::net {

// The whole body of a GET, at most `limit`. A non-success status is an error naming the status and the URL.
std::string get_bytes(const std::string& url, BodyLimit limit);

// As get_bytes, but a 404 answer means "not published" and gives an empty optional.
std::optional<std::string> get_bytes_if_present(const std::string& url, BodyLimit limit);

// As get_bytes and get_bytes_if_present, for the answer's last use in the run: the run's plan hands the
// body over and forgets it (RequestPlan::take), instead of keeping a copy to the end of the run.
std::string take_bytes(const std::string& url, BodyLimit limit);
std::optional<std::string> take_bytes_if_present(const std::string& url, BodyLimit limit);

// The body decoded to UTF-8 text using the Content-Type charset (UTF-8 by default; BOM honoured;
// undecodable bytes become U+FFFD). Used for documents, so the body is held to json_document_limit.
std::string get_text(const std::string& url);

// The body as one strict JSON document (see json_record.hpp), any shape, of at most
// json_document_limit bytes.
text::Json get_json_document(const std::string& url);

// Wraps a decoding failure of `url`'s body in the HTTP client's diagnostic form.
[[noreturn]] void throw_decode_error(const std::string& url, const text::DecodeError& error);

// The body decoded strictly as T (a record, a list of records, ...).
template <class T>
T get_json(const std::string& url) {
  text::Json document = get_json_document(url);
  try {
    return text::decode<T>(document);
  } catch (const text::DecodeError& error) {
    throw_decode_error(url, error);
  }
}

// Streams the body into a temporary file beside `destination` and renames it over the destination
// when complete; missing parent folders are created. A failure, a body over `limit` or one that does not
// match `expected` leaves any old file untouched and no temporary file behind.
void download_file(const std::string& url, const std::filesystem::path& destination, BodyLimit limit,
                   std::optional<Checksum> expected = std::nullopt);

}  // namespace veltane::net
