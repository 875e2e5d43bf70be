// UTF-8 checks and stepping by Unicode scalar value.
#pragma once

#include <cstddef>
#include <string_view>

namespace veltane::text {

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// The byte length of the scalar value starting at `at`; 1 for a byte that starts no valid sequence, so
// that malformed text is still walked byte by byte.
std::size_t scalar_length(std::string_view text, std::size_t at);

}  // namespace veltane::text
