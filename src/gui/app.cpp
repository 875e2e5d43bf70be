// Process entry of the window program: the same start-up as the command line (interruption handlers, the
// user's language, the logger), then the window.
#include <wx/app.h>

#include <cstdlib>

#include "gui/main_window.hpp"
#include "locales/catalogue.hpp"
#include "locales/user_locale.hpp"
#include "runtime/interrupt.hpp"
#include "runtime/logging.hpp"

namespace veltane::gui {

class InstallerApp final : public wxApp {
 public:
  bool OnInit() override {
    // wxApp's own OnInit would parse the arguments; the window takes none.
    runtime::interrupt::install_handlers();
    runtime::interrupt::set_interrupted_text("Installation interrupted.");
    // Our catalogue, whatever locales the system has installed: no wxLocale, so no warning dialog.
    locales::set_current_locale(locales::locale_from_environment(std::getenv));
    locales::set_wording(locales::Wording::window);
    runtime::init_logging();
    auto* window = new MainWindow();
    window->Show();
    return true;
  }

  // Closed by SIGINT or SIGTERM (or during an installation, which that stopped): 128 + the signal, as the
  // command line ends.
  int OnRun() override {
    const int status = wxApp::OnRun();
    return runtime::interrupt::requested() ? runtime::interrupt::exit_status() : status;
  }
};

}  // namespace veltane::gui

wxIMPLEMENT_APP(veltane::gui::InstallerApp);
