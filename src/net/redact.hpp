// Hiding secrets in what the HTTP layer logs: passwords inside URLs and credential header values.
#pragma once

#include <string>
#include <string_view>

namespace veltane::net {

// `text` with the password of every "scheme://user:password@host" inside it replaced by "***".
std::string redact_credentials(std::string_view text);

// One header line ("Name: value") with the value replaced by "***" when the header carries credentials
// (Authorization, Proxy-Authorization, Cookie, Set-Cookie); other lines only get URL passwords hidden.
std::string redact_header_line(std::string_view line);

}  // namespace veltane::net
