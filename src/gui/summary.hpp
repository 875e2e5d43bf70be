// The end of a successful installation, said in full: what was installed where, the launcher's next step,
// "Open folder", and the Standard Libraries page with its address (to copy when no browser opens it).
#pragma once

#include <string>

class wxWindow;

namespace veltane::gui {

struct Summary {
  std::string game_version;
  std::string loader;  // as the window names it: "Fabric Loader"
  std::string loader_version;
  std::string folder;     // the location the installation was given
  std::string next_step;  // the installation's own next-step line; may be empty
};

// Shows the summary as a modal dialog over `parent` until it is answered with Yes (the page opens) or No.
// "Open folder" shows the folder in the file manager and keeps the summary open.
void show_summary(wxWindow& parent, const Summary& summary);

}  // namespace veltane::gui
