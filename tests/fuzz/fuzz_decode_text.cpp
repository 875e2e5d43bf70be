// Response body decoding by Content-Type charset (the vanilla launch JSON is read through it): the
// result is always UTF-8. The Content-Type value comes first, up to a newline; the body follows.
#include <string>

#include "fuzz_check.hpp"
#include "text/text_decoding.hpp"
#include "text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = veltane::fuzz::as_text(data, size);
  const auto split = input.find('\n');
  const std::string_view content_type = split == std::string_view::npos ? "" : input.substr(0, split);
  const std::string_view body = split == std::string_view::npos ? input : input.substr(split + 1);
  const std::string text = veltane::text::decode_text(body, content_type);
  veltane::fuzz::check(veltane::text::is_valid_utf8(text), "decoded text is UTF-8");
  (void)veltane::text::charset_parameter(content_type);
  return 0;
}
