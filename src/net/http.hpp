// Every network access: the process-wide HTTP client CLIENT (one shared connection pool) and the fetches.
// Each fetch fails with an InstallerError in the HTTP client's diagnostic form (error kind, URL, cause).
// Within a run the fetches go through the run's RequestPlan (net/request_plan.hpp): one answer per URL.
#pragma once

#include <filesystem>
#include <string>

#include "errors.hpp"
#include "net/json_record.hpp"

namespace veltane::net {

// The whole body of a GET. A non-success status is an error naming the status and the URL.
std::string get_bytes(const std::string& url);

// The body decoded to UTF-8 text using the Content-Type charset (UTF-8 by default; BOM honoured;
// undecodable bytes become U+FFFD).
std::string get_text(const std::string& url);

// The body as one strict JSON document (see json_record.hpp), any shape.
Json get_json_document(const std::string& url);

// Wraps a decoding failure of `url`'s body in the HTTP client's diagnostic form.
[[noreturn]] void throw_decode_error(const std::string& url, const DecodeError& error);

// The body decoded strictly as T (a record, a list of records, ...).
template <class T>
T get_json(const std::string& url) {
  Json document = get_json_document(url);
  try {
    return decode<T>(document);
  } catch (const DecodeError& error) {
    throw_decode_error(url, error);
  }
}

// Streams the body into a temporary file beside `destination` and renames it over the destination
// when complete; missing parent folders are created. A failure leaves any old file untouched.
void download_file(const std::string& url, const std::filesystem::path& destination);

}  // namespace veltane::net
