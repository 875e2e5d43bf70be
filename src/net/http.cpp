// The fetches of the net module, each one Transfer through CLIENT (through the run's RequestPlan, if any).
#include "net/http.hpp"

#include <limits>

#include "net/request_plan.hpp"
#include "net/text_decoding.hpp"
#include "net/transfer.hpp"

namespace veltane::net {
namespace {

struct Body {
  std::string bytes;
  std::optional<std::string> content_type;
};

Body fetch(const std::string& url) {
  // Within a run, through its plan: asked once, and perhaps already on its way.
  if (RequestPlan* plan = RequestPlan::current()) {
    const RequestPlan::Answer& answer = plan->get(url);
    return Body{answer.body, answer.content_type};
  }
  Body body;
  Transfer transfer(url, [&body](std::string_view piece) { body.bytes.append(piece); });
  transfer.perform();
  body.content_type = transfer.content_type();
  return body;
}

}  // namespace

std::string get_bytes(const std::string& url) {
  return fetch(url).bytes;
}

std::string get_text(const std::string& url) {
  Body body = fetch(url);
  return decode_text(body.bytes, body.content_type.value_or(""));
}

Json get_json_document(const std::string& url) {
  std::string bytes = get_bytes(url);
  try {
    return parse_json_strict(bytes);
  } catch (const DecodeError& error) {
    throw_decode_error(url, error);
  }
}

void throw_decode_error(const std::string& url, const DecodeError& error) {
  throw InstallerError(decode_error_text(url, error.what()));
}

void download_file(const std::string& url, const std::filesystem::path& destination) {
  FileDownload download(url, destination);
  download.perform();
}

}  // namespace veltane::net
