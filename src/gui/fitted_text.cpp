// Laying a text out in a fixed width, measured with the window's own font.
#include "gui/fitted_text.hpp"

#include <wx/tokenzr.h>
#include <wx/window.h>

#include <vector>

namespace veltane::gui {

namespace {

const wxString ellipsis = wxString::FromUTF8("\u2026");

int width_of(const wxWindow& window, const wxString& text) {
  return window.GetTextExtent(text).GetWidth();
}

// The longest form of `word` no wider than `width` that keeps its start and its end (the file name of a
// path), with an ellipsis between them.
wxString cut_middle(const wxWindow& window, const wxString& word, int width) {
  std::size_t low = 0;
  std::size_t high = word.length();
  const auto shortened = [&](std::size_t kept) {
    const std::size_t tail = kept / 2;
    return word.Left(kept - tail) + ellipsis + word.Right(tail);
  };
  while (low < high) {
    const std::size_t middle = (low + high + 1) / 2;
    if (width_of(window, shortened(middle)) <= width) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return shortened(low);
}

// `line` with an ellipsis at its end, shortened to fit `width`.
wxString cut_end(const wxWindow& window, const wxString& line, int width) {
  std::size_t kept = line.length();
  while (kept > 0 && width_of(window, line.Left(kept) + ellipsis) > width) kept = kept * 3 / 4;
  return line.Left(kept) + ellipsis;
}

}  // namespace

wxString shorten_long_words(const wxString& text, std::size_t max_characters) {
  wxString shortened;
  wxString word;
  const auto flush = [&] {
    if (word.length() > max_characters) {
      const std::size_t tail = max_characters / 2;
      word = word.Left(max_characters - tail - 1) + ellipsis + word.Right(tail);
    }
    shortened += word;
    word.clear();
  };
  for (const wxUniChar c : text) {
    if (c == ' ' || c == '\n') {
      flush();
      shortened += c;
    } else {
      word += c;
    }
  }
  flush();
  return shortened;
}

FittedText fit_text(const wxString& text, const wxWindow& window, int width, std::size_t max_lines) {
  FittedText fitted;
  if (text.empty()) return fitted;
  std::vector<wxString> lines;
  for (const wxString& paragraph : wxSplit(text, '\n', '\0')) {
    wxString line;
    bool started = false;
    for (wxString word : wxSplit(paragraph, ' ', '\0')) {
      if (width_of(window, word) > width) {
        word = cut_middle(window, word, width);
        fitted.cut = true;
      }
      if (!started) {
        line = word;
        started = true;
        continue;
      }
      const wxString longer = line + ' ' + word;
      if (width_of(window, longer) <= width) {
        line = longer;
      } else {
        lines.push_back(line);
        line = word;
      }
    }
    lines.push_back(line);
  }
  if (max_lines > 0 && lines.size() > max_lines) {
    lines.resize(max_lines);
    lines.back() = cut_end(window, lines.back(), width);
    fitted.cut = true;
  }
  fitted.lines = lines.size();
  fitted.text = wxJoin(wxArrayString(lines.size(), lines.data()), '\n', '\0');
  return fitted;
}

}  // namespace veltane::gui
