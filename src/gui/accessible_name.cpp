// The one place that talks to the toolkit below wxWidgets: ATK on GTK. Elsewhere (Windows' MSAA/UIA) the
// native control takes its name from the label before it, and the window name is what wx offers.
#include "gui/accessible_name.hpp"

#include <wx/string.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace veltane::gui {

void set_accessible_name(wxWindow& control, const std::string& name) {
  control.SetName(wxString::FromUTF8(name));
#ifdef __WXGTK__
  if (auto* widget = static_cast<GtkWidget*>(control.GetHandle()); widget != nullptr) {
    if (AtkObject* accessible = gtk_widget_get_accessible(widget); accessible != nullptr) {
      atk_object_set_name(accessible, name.c_str());
    }
  }
#endif
}

}  // namespace veltane::gui
