// Long texts in a fixed width: a status line must never widen the window, whatever it quotes (a folder of
// thousands of characters, an error of many lines). The text is broken at spaces; a word wider than a line
// (a path) is cut in its middle with an ellipsis, and the lines past the last one allowed are dropped, the
// last one kept ending with an ellipsis. The caller shows the whole text elsewhere (a tooltip) when cut.
#pragma once

#include <wx/string.h>

#include <cstddef>

class wxWindow;

namespace veltane::gui {

struct FittedText {
  wxString text;  // lines separated by "\n"
  std::size_t lines = 0;
  bool cut = false;  // something of the text is not shown
};

// `text` with every word longer than `max_characters` (a path in a dialog, which wraps only at spaces) cut
// in its middle with an ellipsis.
wxString shorten_long_words(const wxString& text, std::size_t max_characters = 120);

// `text` laid out for `window`'s font in lines at most `width` pixels wide, at most `max_lines` of them.
FittedText fit_text(const wxString& text, const wxWindow& window, int width, std::size_t max_lines);

}  // namespace veltane::gui
