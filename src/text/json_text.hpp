// Remote values placed inside JSON text that is assembled by hand.
#pragma once

#include <string>
#include <string_view>

namespace veltane::text {

// The value as the inside of a JSON string literal (no surrounding quotes): quotes, backslashes and
// control characters escaped, everything else (including UTF-8) unchanged. Invalid UTF-8 is an
// InstallerError.
std::string json_string_content(std::string_view value);

// The value as a complete JSON string literal, with its quotes.
std::string json_string(std::string_view value);

}  // namespace veltane::text
