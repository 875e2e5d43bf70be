// Text from services made safe to print: nothing in it can move the cursor, recolour or clear the
// terminal, or show as a different text.
#pragma once

#include <string>
#include <string_view>

namespace veltane::text {

// `text` with every control character (C0, DEL and C1: U+0000-U+001F, U+007F-U+009F) written as a
// "\u001b"-style escape and every ill-formed UTF-8 sequence replaced by U+FFFD. Everything else is kept.
std::string printable(std::string_view text);

}  // namespace veltane::text
