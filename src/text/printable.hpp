// Text from services made safe to print: nothing in it can move the cursor, recolour or clear the
// terminal, or show as a different text.
#pragma once

#include <string>
#include <string_view>

namespace veltane::text {

// `text` with every control character (C0, DEL and C1: U+0000-U+001F, U+007F-U+009F) and every invisible
// format character (Unicode category Cf: bidirectional controls, zero-width characters...) written as a
// "\u001b"-style escape ("\U000e0001" beyond U+FFFF), and every ill-formed UTF-8 sequence replaced by
// U+FFFD. Everything else is kept.
std::string printable(std::string_view text);

// Whether `code_point` is in Unicode's general category Cf (format characters): invisible characters
// that change how the text around them shows, such as U+202E, which reverses the rest of a line.
bool is_format_character(char32_t code_point);

// Whether the (well-formed) UTF-8 `text` holds a format character.
bool holds_format_character(std::string_view text);

}  // namespace veltane::text
