// Process entry of the window program: the same start-up as the command line (interruption handlers, the
// user's language, the logger), then the window.
#include <wx/app.h>
#include <wx/log.h>
#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include <cstdio>
#include <cstdlib>

#include "gui/main_window.hpp"
#include "locales/catalogue.hpp"
#include "locales/user_locale.hpp"
#include "runtime/interrupt.hpp"
#include "runtime/logging.hpp"

namespace veltane::gui {

#ifdef __WXGTK__
constexpr const char* app_id = "net.veltanemc.installer";
#endif

class InstallerApp final : public wxApp {
 public:
#ifdef __WXGTK__
  // Without a display the toolkit cannot start. wx would say so in the toolkit's English and end with 255;
  // the person gets their language and the status of any other failure instead.
  bool Initialize(int& arg_count, wxChar** arguments) override {
    // The desktop entry's name as the program's (the Wayland app id) and as both parts of the X window class,
    // so that docks and task bars match the window to its menu entry.
    g_set_prgname(app_id);
    bool started = false;
    {
      const wxLogNull quiet;
      started = wxApp::Initialize(arg_count, arguments);
    }
    if (!started) {
      locales::set_current_locale(locales::locale_from_environment(std::getenv));
      std::fprintf(stderr, "%s\n", locales::translate("gui.error.no_display").c_str());
      std::exit(1);
    }
    return true;
  }
#endif

  bool OnInit() override {
    // wxApp's own OnInit would parse the arguments; the window takes none.
    runtime::interrupt::install_handlers();
    runtime::interrupt::set_interrupted_text("Installation interrupted.");
    // Our catalogue, whatever locales the system has installed: no wxLocale, so no warning dialog.
    locales::set_current_locale(locales::locale_from_environment(std::getenv));
    locales::set_wording(locales::Wording::window);
    runtime::init_logging();
    auto* window = new MainWindow();
#ifdef __WXGTK__
    // Before the window is shown: wx names its class after the program file otherwise.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_window_set_wmclass(GTK_WINDOW(window->GetHandle()), app_id, app_id);
    G_GNUC_END_IGNORE_DEPRECATIONS
#endif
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
