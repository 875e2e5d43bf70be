// Names for screen readers. wxWidgets names buttons, check boxes and radio buttons by their labels, but a
// control whose label is a separate text (a list, a text field, the progress bar) gets no name of its own
// on GTK: this gives it its label as its accessible name.
#pragma once

#include <string>

class wxWindow;

namespace veltane::gui {

void set_accessible_name(wxWindow& control, const std::string& name);

}  // namespace veltane::gui
