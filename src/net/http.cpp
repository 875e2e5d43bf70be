// The fetches of the net module, each one Transfer through CLIENT (through the run's RequestPlan, if any).
#include "net/http.hpp"

#include <limits>

#include "net/request_plan.hpp"
#include "net/transfer.hpp"
#include "runtime/interrupt.hpp"
#include "text/text_decoding.hpp"

namespace veltane::net {
namespace {

struct Body {
  std::string bytes;
  std::optional<std::string> content_type;
};

// A body collected in memory. Its buffer is reserved once, at the first piece, for the most the body can
// hold, so it never grows by copying: memory stays at the body's size, not twice that. (Pages of the
// reservation that are never written cost nothing.)
class InMemory {
 public:
  InMemory(const std::string& url, BodyLimit limit)
      : transfer_(url, limit, [this](std::string_view piece) {
          if (bytes_.capacity() < transfer_.size_bound()) bytes_.reserve(transfer_.size_bound());
          bytes_.append(piece);
        }) {}
  Transfer& transfer() { return transfer_; }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
  Transfer transfer_;
};

Body fetch(const std::string& url, BodyLimit limit) {
  // Within a run, through its plan: asked once, and perhaps already on its way.
  if (RequestPlan* plan = RequestPlan::current()) {
    const RequestPlan::Answer& answer = plan->get(url, limit);
    return Body{answer.body, answer.content_type};
  }
  InMemory body(url, limit);
  body.transfer().perform();
  return Body{body.take(), body.transfer().content_type()};
}

}  // namespace

std::string get_bytes(const std::string& url, BodyLimit limit) {
  return fetch(url, limit).bytes;
}

std::optional<std::string> get_bytes_if_present(const std::string& url, BodyLimit limit) {
  if (RequestPlan* plan = RequestPlan::current()) {
    const RequestPlan::Answer* answer = plan->get_if_present(url, limit);
    if (answer == nullptr) return std::nullopt;
    return answer->body;
  }
  InMemory body(url, limit);
  const CURLcode result = perform_alone(body.transfer().handle());
  runtime::interrupt::check();
  if (result == CURLE_OK && body.transfer().status() == 404) return std::nullopt;
  body.transfer().complete(result);
  return body.take();
}

std::string take_bytes(const std::string& url, BodyLimit limit) {
  if (RequestPlan* plan = RequestPlan::current()) return plan->take(url, limit).body;
  return get_bytes(url, limit);
}

std::optional<std::string> take_bytes_if_present(const std::string& url, BodyLimit limit) {
  if (RequestPlan* plan = RequestPlan::current()) {
    std::optional<RequestPlan::Answer> answer = plan->take_if_present(url, limit);
    if (!answer) return std::nullopt;
    return std::move(answer->body);
  }
  return get_bytes_if_present(url, limit);
}

std::string get_text(const std::string& url) {
  Body body = fetch(url, json_document_limit);
  return text::decode_text(body.bytes, body.content_type.value_or(""));
}

text::Json get_json_document(const std::string& url) {
  std::string bytes = get_bytes(url, json_document_limit);
  try {
    return text::parse_json_strict(bytes);
  } catch (const text::DecodeError& error) {
    throw_decode_error(url, error);
  }
}

void throw_decode_error(const std::string& url, const text::DecodeError& error) {
  throw InstallerError(decode_error_text(url, error.what()));
}

void download_file(const std::string& url, const std::filesystem::path& destination, BodyLimit limit,
                   std::optional<Checksum> expected) {
  FileDownload download(url, destination, limit, std::move(expected));
  download.perform();
}

}  // namespace veltane::net
