// The summary dialog after a successful installation.
#include "gui/summary.hpp"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <string_view>

#include "gui/fitted_text.hpp"
#include "locales/catalogue.hpp"
#include "settings.hpp"
#include "text/printable.hpp"

namespace veltane::gui {

namespace {

wxString tr(std::string_view key, const locales::Arguments& arguments = {}) {
  return wxString::FromUTF8(locales::translate(key, arguments));
}

std::string utf8(const wxString& value) {
  return std::string(value.utf8_str());
}

void open_folder(wxWindow& parent, const std::string& folder) {
  {
    // wx would also report the failure in a log window of its own; the dialog below says it once.
    const wxLogNull quiet;
#ifdef __WXGTK__
    // As a file: address, the desktop's handler for folders opens it (GIO); wx's own way needs xdg-open.
    const wxString address = wxFileSystem::FileNameToURL(wxFileName::DirName(wxString::FromUTF8(folder)));
    if (wxLaunchDefaultBrowser(address)) return;
#endif
    if (wxLaunchDefaultApplication(wxString::FromUTF8(folder))) return;
  }
  wxMessageDialog failed(&parent, tr("gui.error.failed_to_open_folder", {{"path", folder}}),
                         tr("gui.button.open_folder"), wxOK | wxICON_ERROR);
  failed.SetOKLabel(tr("gui.button.ok"));
  failed.ShowModal();
}

void open_standard_libraries_page(wxWindow& parent) {
  {
    const wxLogNull quiet;
    if (wxLaunchDefaultBrowser(wxString::FromUTF8(settings::standard_libraries_page))) return;
  }
  wxMessageDialog failed(&parent,
                         tr("gui.error.failed_to_open_modrinth.message",
                            {{"error", locales::translate("gui.error.no_browser")}}),
                         tr("gui.error.failed_to_open_modrinth"), wxOK | wxICON_ERROR);
  failed.SetExtendedMessage(wxString::FromUTF8(settings::standard_libraries_page));
  failed.SetOKLabel(tr("gui.button.ok"));
  failed.ShowModal();
}

}  // namespace

// A native message box (on Windows too): Yes and No answer the page's question, the help button is "Open
// folder". A folder or path of any length is cut in its middle, since the box wraps only at spaces.
void show_summary(wxWindow& parent, const Summary& summary) {
  const wxString installed =
      tr("gui.summary.installed", {{"loader", summary.loader},
                                   {"loader_version", summary.loader_version},
                                   {"version", summary.game_version},
                                   {"folder", utf8(shorten_long_words(wxString::FromUTF8(summary.folder)))}});
  wxString details;
  if (!summary.next_step.empty()) {
    details << shorten_long_words(wxString::FromUTF8(text::printable(summary.next_step))) << "\n\n";
  }
  details << tr("gui.summary.standard_libraries",
                {{"address", std::string(settings::standard_libraries_page)}});
  int answer = wxID_NO;
  do {
    wxMessageDialog dialog(&parent, installed, tr("gui.dialog.installation_successful"),
                           wxYES_NO | wxHELP | wxYES_DEFAULT | wxICON_INFORMATION);
    dialog.SetExtendedMessage(details);
    dialog.SetYesNoLabels(tr("gui.button.yes"), tr("gui.button.no"));
    dialog.SetHelpLabel(tr("gui.button.open_folder"));
    answer = dialog.ShowModal();
    if (answer == wxID_HELP) open_folder(parent, summary.folder);
  } while (answer == wxID_HELP);
  if (answer == wxID_YES) open_standard_libraries_page(parent);
}

}  // namespace veltane::gui
