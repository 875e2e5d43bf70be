// Decoding a response body to UTF-8 text by its Content-Type charset, with byte-order-mark sniffing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltane::text {

// The "charset" parameter of a Content-Type value, unquoted, if present.
std::optional<std::string> charset_parameter(std::string_view content_type);

// `body` decoded to UTF-8. A byte-order mark (UTF-8, UTF-16LE, UTF-16BE) wins over the charset and is
// removed; a missing or unknown charset means UTF-8; undecodable bytes become U+FFFD. Labels follow the
// web's encoding rules: "us-ascii", "iso-8859-1" and "latin1" are read as windows-1252.
std::string decode_text(std::string_view body, std::string_view content_type);

}  // namespace veltane::text
