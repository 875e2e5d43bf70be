// Values from services placed into request URLs.
#pragma once

#include <string>
#include <string_view>

namespace veltane::text {

// `value` as one URL path segment (RFC 3986): every byte but the unreserved characters (letters, digits,
// "-", ".", "_", "~") percent-encoded, so "/", "?", "#", "%" or a space in a value never change which
// resource a request names. A value that is "." or ".." (which a path would resolve away) is encoded
// whole, "%2E" and "%2E%2E".
std::string url_path_segment(std::string_view value);

}  // namespace veltane::text
