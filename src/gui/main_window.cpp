// The installer's window.
#include "gui/main_window.hpp"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/gauge.h>
#include <wx/iconbndl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#ifndef __WXMSW__
#include <wx/artprov.h>
#endif
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "errors.hpp"
#include "gui/accessible_name.hpp"
#include "install/default_folders.hpp"
#include "locales/catalogue.hpp"
#include "os/file.hpp"
#include "runtime/progress.hpp"
#include "services/loader_type.hpp"
#include "settings.hpp"
#include "text/printable.hpp"

namespace veltane::gui {

namespace interrupt = runtime::interrupt;

namespace {

constexpr int progress_range = 1000;

wxString tr(std::string_view key, const locales::Arguments& arguments = {}) {
  return wxString::FromUTF8(locales::translate(key, arguments));
}

std::string utf8(const wxString& value) {
  return std::string(value.utf8_str());
}

std::string loader_item(services::LoaderType type) {
  return locales::translate("gui.ui.selection.loader.name",
                            {{"name", std::string(services::display_name(type))}});
}

// Fills `choice` with `items`, keeping the selected item when it is still there, else selecting `fallback`
// (an index into items; none when items is empty).
void refill(wxChoice& choice, const std::vector<std::string>& items, std::size_t fallback) {
  const std::string selected =
      choice.GetSelection() == wxNOT_FOUND ? std::string() : utf8(choice.GetStringSelection());
  wxArrayString strings;
  for (const auto& item : items) strings.Add(wxString::FromUTF8(item));
  choice.Set(strings);
  auto kept = std::ranges::find(items, selected);
  if (!selected.empty() && kept != items.end()) {
    choice.SetSelection(static_cast<int>(kept - items.begin()));
  } else if (fallback < items.size()) {
    choice.SetSelection(static_cast<int>(fallback));
  }
}

// The work reports its progress to the window: each report is posted to the window's thread, never waited
// for. `run` marks which installation a report belongs to.
class WindowProgress final : public runtime::Progress {
 public:
  WindowProgress(MainWindow& window, std::uint64_t run,
                 std::function<void(std::uint64_t, float, std::string)> show)
      : window_(window), run_(run), show_(std::move(show)) {}

 private:
  void receive(float fraction, std::string line) const override {
    window_.CallAfter(
        [show = show_, run = run_, fraction, line = std::move(line)] { show(run, fraction, line); });
  }

  MainWindow& window_;
  std::uint64_t run_;
  std::function<void(std::uint64_t, float, std::string)> show_;
};

}  // namespace

MainWindow::MainWindow() : wxFrame(nullptr, wxID_ANY, wxString()) {
  // What the command line writes into when no -d is given.
  const auto folders = install::default_directories();
  locations_ = {folders.client, folders.mmc, folders.server};
  show_icon();
  build();
  // The options of the other modes hidden first, so the window is sized for what it shows.
  apply_mode(Mode::Client);
  relabel();
  Bind(wxEVT_CLOSE_WINDOW, &MainWindow::on_close, this);
  wake_up_ = std::make_unique<interrupt::WakeUp>([this] { CallAfter(&MainWindow::on_interrupt_requested); });
  fetch_all();
}

MainWindow::~MainWindow() {
  wake_up_.reset();
  if (work_.busy() && !interrupt::requested()) interrupt::request_stop();
  work_.finish();
}

// The logo in the title bar and the task bar: on Windows from the program's own resources (every size the
// .ico holds); elsewhere from the icon theme, where the package put it. A program run from its build folder
// finds no themed icon and keeps the desktop's default.
void MainWindow::show_icon() {
#ifdef __WXMSW__
  const wxIconBundle icons(wxString("appicon"), nullptr);
#else
  // The name of the desktop entry and of the hicolor icons the package installs. Looked up as a bitmap
  // first: for a name the theme lacks, GetIconBundle falls back to an invalid icon, which wx asserts on.
  const wxArtID name("net.veltanemc.installer");
  if (!wxArtProvider::GetBitmap(name, wxART_FRAME_ICON).IsOk()) return;
  const wxIconBundle icons = wxArtProvider::GetIconBundle(name, wxART_FRAME_ICON);
#endif
  if (!icons.IsEmpty()) SetIcons(icons);
}

void MainWindow::build() {
  panel_ = new wxPanel(this);
  auto* grid = new wxFlexGridSizer(2, wxSize(12, 8));
  grid->AddGrowableCol(1, 1);
  const auto label = [&](wxStaticText*& target) {
    target = new wxStaticText(panel_, wxID_ANY, wxString());
    grid->Add(target, 0, wxALIGN_CENTER_VERTICAL);
  };
  const auto row = [&](wxWindow* control, std::initializer_list<wxWindow*> beside) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(control, 1, wxALIGN_CENTER_VERTICAL);
    for (auto* other : beside) line->Add(other, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    grid->Add(line, 1, wxEXPAND);
  };

  label(language_label_);
  wxArrayString language_names;
  for (const auto& [locale, table] : locales::catalogue()) {
    locales_.push_back(locale);
    const auto name = table.find(std::string_view("language_name"));
    language_names.Add(wxString::FromUTF8(name != table.end() ? name->second : locale));
  }
  language_ = new wxChoice(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, language_names);
  auto current = std::ranges::find(locales_, locales::current_locale());
  if (current == locales_.end()) current = std::ranges::find(locales_, "en");
  language_->SetSelection(static_cast<int>(current - locales_.begin()));
  row(language_, {});

  label(mode_label_);
  auto* mode_line = new wxBoxSizer(wxHORIZONTAL);
  for (std::size_t i = 0; i < modes_.size(); ++i) {
    modes_[i] = new wxRadioButton(panel_, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                  i == 0 ? wxRB_GROUP : 0);
    mode_line->Add(modes_[i], 0, wxRIGHT, 12);
    modes_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { apply_mode(static_cast<Mode>(i)); });
  }
  grid->Add(mode_line, 1, wxEXPAND);

  label(game_version_label_);
  game_version_ = new wxChoice(panel_, wxID_ANY);
  snapshots_ = new wxCheckBox(panel_, wxID_ANY, wxString());
  historical_ = new wxCheckBox(panel_, wxID_ANY, wxString());
  row(game_version_, {snapshots_, historical_});

  label(loader_label_);
  loader_ = new wxChoice(panel_, wxID_ANY);
  row(loader_, {});

  label(loader_version_label_);
  loader_version_ = new wxChoice(panel_, wxID_ANY);
  loader_betas_ = new wxCheckBox(panel_, wxID_ANY, wxString());
  row(loader_version_, {loader_betas_});

  label(generation_label_);
  generation_ = new wxChoice(panel_, wxID_ANY);
  row(generation_, {});

  label(location_label_);
  location_ = new wxTextCtrl(panel_, wxID_ANY, wxString::FromUTF8(locations_[0]));
  pick_location_ = new wxButton(panel_, wxID_ANY, wxString());
  row(location_, {pick_location_});

  auto* options = new wxBoxSizer(wxVERTICAL);
  generate_profile_ = new wxCheckBox(panel_, wxID_ANY, wxString());
  generate_profile_->SetValue(true);
  generate_zip_ = new wxCheckBox(panel_, wxID_ANY, wxString());
  generate_zip_->SetValue(true);
  copy_profile_path_ = new wxCheckBox(panel_, wxID_ANY, wxString());
  download_server_ = new wxCheckBox(panel_, wxID_ANY, wxString());
  include_wendle_ = new wxCheckBox(panel_, wxID_ANY, wxString());
  include_wendle_->SetValue(true);
  wendle_description_ = new wxStaticText(panel_, wxID_ANY, wxString());
  wendle_description_->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  for (auto* option :
       {generate_profile_, generate_zip_, copy_profile_path_, download_server_, include_wendle_}) {
    options->Add(option, 0, wxBOTTOM, 4);
  }
  options->Add(wendle_description_, 0, wxLEFT, 24);

  progress_ = new wxGauge(panel_, wxID_ANY, progress_range);
  status_ = new wxStaticText(panel_, wxID_ANY, wxString());
  // Room for a wrapped progress line or a short error, so the buttons do not move with each line.
  status_->SetMinSize(wxSize(-1, 3 * status_->GetCharHeight()));

  retry_ = new wxButton(panel_, wxID_ANY, wxString());
  install_ = new wxButton(panel_, wxID_ANY, wxString());
  cancel_ = new wxButton(panel_, wxID_ANY, wxString());
  install_->Disable();
  cancel_->Disable();
  retry_->Hide();
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(retry_, 0, wxRIGHT, 8);
  buttons->AddStretchSpacer();
  buttons->Add(install_, 0, wxRIGHT, 8);
  buttons->Add(cancel_, 0);

  auto* page = new wxBoxSizer(wxVERTICAL);
  page->Add(grid, 0, wxEXPAND | wxALL, 16);
  page->Add(options, 0, wxEXPAND | wxLEFT | wxRIGHT, 16);
  page->Add(progress_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 16);
  page->Add(status_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 16);
  page->AddStretchSpacer();
  page->Add(buttons, 0, wxEXPAND | wxALL, 16);
  panel_->SetSizer(page);

  language_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    const int index = language_->GetSelection();
    if (index == wxNOT_FOUND) return;
    locales::set_current_locale(locales_[static_cast<std::size_t>(index)]);
    relabel();
  });
  snapshots_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { show_game_versions(); });
  historical_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { show_game_versions(); });
  loader_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { show_loader_versions(); });
  loader_betas_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { show_loader_versions(); });
  game_version_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { update_install_button(); });
  loader_version_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { update_install_button(); });
  generation_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { refresh_lists(); });
  pick_location_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { pick_location(); });
  retry_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { fetch_all(); });
  install_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { install(); });
  cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
}

// Every text of the window from the catalogue in the current locale.
void MainWindow::relabel() {
  SetTitle(tr("gui.ui.title"));
  language_label_->SetLabel(tr("gui.ui.language"));
  mode_label_->SetLabel(tr("gui.ui.environment"));
  modes_[0]->SetLabel(tr("gui.mode.client"));
  modes_[1]->SetLabel(tr("gui.mode.prism"));
  modes_[2]->SetLabel(tr("gui.mode.server"));
  game_version_label_->SetLabel(tr("gui.ui.minecraft_version"));
  snapshots_->SetLabel(tr("gui.ui.checkbox.snapshots"));
  historical_->SetLabel(tr("gui.ui.checkbox.historical"));
  loader_label_->SetLabel(tr("gui.ui.loader"));
  loader_version_label_->SetLabel(tr("gui.ui.loader_version"));
  loader_betas_->SetLabel(tr("gui.ui.show_loader_betas"));
  generation_label_->SetLabel(tr("gui.ui.generation"));
  location_label_->SetLabel(
      tr(mode_ == Mode::Instance ? "gui.ui.output_location" : "gui.ui.install_location"));
  pick_location_->SetLabel(tr("gui.ui.button.pick_location"));
  generate_profile_->SetLabel(tr("gui.checkbox.generate_profile"));
  generate_zip_->SetLabel(tr("gui.checkbox.generate_instance_zip"));
  copy_profile_path_->SetLabel(tr("gui.checkbox.copy_profile_path"));
  download_server_->SetLabel(tr("gui.checkbox.download_minecraft_server"));
  include_wendle_->SetLabel(tr("gui.checkbox.include_wendle"));
  include_wendle_->SetToolTip(tr("gui.wendle.description"));
  wendle_description_->SetLabel(tr("gui.wendle.description"));
  retry_->SetLabel(tr("gui.button.retry"));
  install_->SetLabel(tr("gui.button.install"));
  cancel_->SetLabel(tr("gui.button.cancel"));

  const int loader_index = loader_->GetSelection();
  std::vector<std::string> loaders;
  for (const auto type : services::all_loader_types) loaders.push_back(loader_item(type));
  wxArrayString loader_strings;
  for (const auto& item : loaders) loader_strings.Add(wxString::FromUTF8(item));
  loader_->Set(loader_strings);
  loader_->SetSelection(loader_index == wxNOT_FOUND ? 0 : loader_index);

  set_accessible_name(*language_, locales::translate("gui.ui.language"));
  set_accessible_name(*game_version_, locales::translate("gui.ui.minecraft_version"));
  set_accessible_name(*loader_, locales::translate("gui.ui.loader"));
  set_accessible_name(*loader_version_, locales::translate("gui.ui.loader_version"));
  set_accessible_name(*generation_, locales::translate("gui.ui.generation"));
  set_accessible_name(*location_, utf8(location_label_->GetLabel()));
  set_accessible_name(*progress_, locales::translate("gui.ui.progress"));
  if (lists_error_) lists_failed(*lists_error_);

  wendle_description_->Wrap(FromDIP(520));
  panel_->Layout();
  panel_->GetSizer()->SetSizeHints(this);
}

void MainWindow::apply_mode(Mode mode) {
  locations_[static_cast<std::size_t>(mode_)] = utf8(location_->GetValue());
  mode_ = mode;
  modes_[static_cast<std::size_t>(mode)]->SetValue(true);
  location_->ChangeValue(wxString::FromUTF8(locations_[static_cast<std::size_t>(mode)]));
  const auto label = tr(mode == Mode::Instance ? "gui.ui.output_location" : "gui.ui.install_location");
  location_label_->SetLabel(label);
  set_accessible_name(*location_, utf8(label));
  generate_profile_->Show(mode == Mode::Client);
  generate_zip_->Show(mode == Mode::Instance);
  copy_profile_path_->Show(mode == Mode::Instance);
  download_server_->Show(mode == Mode::Server);
  panel_->Layout();
}

void MainWindow::fetch_all() {
  lists_error_.reset();
  retry_->Hide();
  set_status({});
  refresh_lists();
}

void MainWindow::refresh_lists() {
  const std::uint64_t request_id = ++lists_request_;
  const auto generation = chosen_generation();
  const bool want_generations = !generations_;
  lists_error_.reset();
  game_versions_.clear();
  loader_versions_.reset();
  show_game_versions();
  show_loader_versions();
  work_.start([this, request_id, generation, want_generations] {
    // Each answer is shown as soon as it is in, unless another request for the lists was made since.
    const auto post = [this, request_id](auto show) {
      CallAfter([this, request_id, show = std::move(show)] {
        if (request_id == lists_request_) show();
      });
    };
    try {
      const install::ListingRun run(generation, want_generations);
      post([this,
            versions = install::list_game_versions(generation, {.snapshots = true, .historical = true})] {
        game_versions_ = versions;
        show_game_versions();
      });
      if (want_generations) {
        post([this, generations = install::list_intermediary_generations()] {
          generations_ = generations;
          show_generations();
        });
      }
      // Each loader's list on its own: one loader's service trouble leaves the other installable.
      std::map<services::LoaderType, install::LoaderVersions> lists;
      std::optional<InstallerError> loader_error;
      for (const services::LoaderType type : services::all_loader_types) {
        try {
          lists.emplace(type, install::list_loader_versions(generation, type));
        } catch (const InstallerError& error) {
          if (!loader_error) loader_error = error;
        }
      }
      if (lists.empty() && loader_error) throw *loader_error;
      post([this, lists = std::move(lists)] {
        loader_versions_ = lists;
        show_loader_versions();
      });
    } catch (const InstallerError& error) {
      post([this, message = std::string(error.what())] { lists_failed(message); });
    } catch (const interrupt::InterruptedError&) {
      // The window is closing.
    }
  });
}

void MainWindow::show_game_versions() {
  shown_game_versions_.clear();
  for (const auto& version : game_versions_) {
    const install::GameVersionFilter filter{.snapshots = snapshots_->GetValue(),
                                            .historical = historical_->GetValue()};
    if (install::is_listed(version, filter)) shown_game_versions_.push_back(version.id);
  }
  refill(*game_version_, shown_game_versions_, 0);
  update_install_button();
}

void MainWindow::show_loader_versions() {
  shown_loader_versions_.clear();
  std::size_t newest_stable = 0;
  if (loader_versions_) {
    const auto type =
        services::all_loader_types[static_cast<std::size_t>(std::max(loader_->GetSelection(), 0))];
    const auto found = loader_versions_->find(type);
    if (found != loader_versions_->end()) {
      bool stable_seen = false;
      for (const auto& version : found->second.versions) {
        if (!version.stable && !loader_betas_->GetValue()) continue;
        if (version.stable && !stable_seen) {
          newest_stable = shown_loader_versions_.size();
          stable_seen = true;
        }
        shown_loader_versions_.push_back(version.version);
      }
    }
  }
  refill(*loader_version_, shown_loader_versions_, newest_stable);
  update_install_button();
}

void MainWindow::show_generations() {
  std::vector<std::string> items;
  for (std::uint32_t generation = 1; generation <= generations_->latest; ++generation) {
    items.push_back(std::to_string(generation));
  }
  const std::size_t stable = generations_->stable >= 1 ? generations_->stable - 1 : 0;
  refill(*generation_, items, stable);
}

void MainWindow::lists_failed(const std::string& error) {
  lists_error_ = error;
  set_status(locales::translate("gui.error.no_available_minecraft_versions") + "\n" + text::printable(error));
  retry_->Show();
  panel_->Layout();
  update_install_button();
}

void MainWindow::update_install_button() {
  const bool ready = !installing_ && game_version_->GetSelection() != wxNOT_FOUND &&
                     loader_version_->GetSelection() != wxNOT_FOUND;
  install_->Enable(ready);
}

// The generation chosen, absent while it is the service's stable one: then the installation asks the
// services exactly as the command line does without --gen.
std::optional<std::uint32_t> MainWindow::chosen_generation() const {
  if (!generations_ || generation_->GetSelection() == wxNOT_FOUND) return std::nullopt;
  const auto generation = static_cast<std::uint32_t>(generation_->GetSelection() + 1);
  if (generation == generations_->stable) return std::nullopt;
  return generation;
}

install::InstallRequest MainWindow::request() const {
  const auto type =
      services::all_loader_types[static_cast<std::size_t>(std::max(loader_->GetSelection(), 0))];
  const install::InstallOptions options{
      .gen = chosen_generation(),
      .minecraft_version = utf8(game_version_->GetStringSelection()),
      .loader_type = std::string(services::loader_id(type)),
      .loader_version = utf8(loader_version_->GetStringSelection()),
      .exclude_wendle = !include_wendle_->GetValue(),
  };
  const auto dir = os::path_from_utf8(utf8(location_->GetValue()));
  switch (mode_) {
    case Mode::Client:
      return install::ClientRequest{
          .dir = dir, .generate_profile = generate_profile_->GetValue(), .install = options};
    case Mode::Instance:
      return install::MmcRequest{.dir = dir,
                                 .generate_zip = generate_zip_->GetValue(),
                                 .copy_profile_path = copy_profile_path_->GetValue(),
                                 .install = options};
    case Mode::Server:
      break;
  }
  return install::ServerRequest{
      .dir = dir, .download_minecraft = download_server_->GetValue(), .install = options};
}

void MainWindow::install() {
  if (installing_) return;
  if (game_version_->GetSelection() == wxNOT_FOUND) {
    show_error(locales::translate("gui.error.no_supported_minecraft_version_selected"));
    return;
  }
  installing_ = true;
  cancel_requested_ = false;
  const std::uint64_t run = ++run_;
  for (wxWindow* control : std::initializer_list<wxWindow*>{
           modes_[0], modes_[1], modes_[2], game_version_, snapshots_, historical_, loader_, loader_version_,
           loader_betas_, generation_, location_, pick_location_, generate_profile_, generate_zip_,
           copy_profile_path_, download_server_, include_wendle_, retry_, install_}) {
    control->Disable();
  }
  cancel_->Enable();
  progress_->SetValue(0);
  set_status({});
  work_.start([this, run, request = request()]() mutable {
    const WindowProgress progress(*this, run, [this](std::uint64_t from, float fraction, std::string line) {
      show_progress(from, fraction, line);
    });
    auto outcome = install::run_installation(std::move(request), progress);
    CallAfter([this, outcome = std::move(outcome)] { finish_installation(outcome); });
  });
}

void MainWindow::cancel() {
  if (!installing_ || cancel_requested_) return;
  cancel_requested_ = true;
  cancel_->Disable();
  // What Ctrl-C does on the command line: the installation stops at its next step or transfer and removes
  // its temporary files on the way out.
  interrupt::request_stop();
}

void MainWindow::show_progress(std::uint64_t run, float fraction, const std::string& line) {
  if (run != run_ || !installing_ || cancel_requested_) return;
  progress_->SetValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0F, 1.0F) * progress_range)));
  set_status(line);
}

void MainWindow::finish_installation(install::InstallationOutcome outcome) {
  installing_ = false;
  for (wxWindow* control : std::initializer_list<wxWindow*>{
           modes_[0], modes_[1], modes_[2], game_version_, snapshots_, historical_, loader_, loader_version_,
           loader_betas_, generation_, location_, pick_location_, generate_profile_, generate_zip_,
           copy_profile_path_, download_server_, include_wendle_, retry_}) {
    control->Enable();
  }
  cancel_->Disable();
  update_install_button();

  if (outcome.interrupted) {
    progress_->SetValue(0);
    set_status(locales::translate("gui.status.interrupted"));
    if (!cancel_requested_) {
      // SIGINT or SIGTERM: the installation has unwound, now the window goes too.
      Close(true);
      return;
    }
    // The installation has unwound: the next one starts afresh.
    interrupt::reset();
    cancel_requested_ = false;
    return;
  }
  if (outcome.fault) {
    // A defect: said in the reader's language, with the exception's own words as the detail to report.
    std::string what = locales::translate("gui.error.internal");
    try {
      std::rethrow_exception(outcome.fault);
    } catch (const std::exception& fault) {
      what += " (" + text::printable(fault.what()) + ")";
    } catch (...) {
    }
    progress_->SetValue(0);
    show_error(locales::translate("gui.error.installation_failed", {{"error", what}}));
    return;
  }
  if (outcome.error) {
    progress_->SetValue(0);
    show_error(locales::translate("gui.error.installation_failed",
                                  {{"error", text::printable(outcome.error->what())}}));
    return;
  }
  progress_->SetValue(progress_range);
  show_success();
}

void MainWindow::show_success() {
  wxMessageDialog dialog(this, tr("gui.dialog.installation_successful.message"),
                         tr("gui.dialog.installation_successful"),
                         wxYES_NO | wxYES_DEFAULT | wxICON_INFORMATION);
  dialog.SetYesNoLabels(tr("gui.button.yes"), tr("gui.button.no"));
  if (dialog.ShowModal() != wxID_YES) return;
  {
    // wx would also report the failure in a log window of its own; the dialog below says it once.
    const wxLogNull quiet;
    if (wxLaunchDefaultBrowser(wxString::FromUTF8(settings::standard_libraries_page))) return;
  }
  wxMessageDialog failed(this,
                         tr("gui.error.failed_to_open_modrinth.message",
                            {{"error", locales::translate("gui.error.no_browser")}}),
                         tr("gui.error.failed_to_open_modrinth"), wxOK | wxICON_ERROR);
  failed.SetOKLabel(tr("gui.button.ok"));
  failed.ShowModal();
}

void MainWindow::show_error(const std::string& error) {
  set_status(error);
  wxMessageDialog dialog(this, wxString::FromUTF8(error), tr("gui.error.failed_to_install"),
                         wxOK | wxICON_ERROR);
  dialog.SetOKLabel(tr("gui.button.ok"));
  dialog.ShowModal();
}

void MainWindow::pick_location() {
  wxDirDialog dialog(this, location_label_->GetLabel(), location_->GetValue(), wxDD_DEFAULT_STYLE);
  if (dialog.ShowModal() == wxID_OK) location_->ChangeValue(dialog.GetPath());
}

// From the wake-up thread, through CallAfter: Cancel asked for it, or a signal did.
void MainWindow::on_interrupt_requested() {
  // Cancel's own request, or one already forgotten (reset) after the installation unwound.
  if (cancel_requested_ || !interrupt::requested()) return;
  // An installation unwinds first (finish_installation closes the window then). Otherwise nothing is being
  // written: end at once, also from inside a modal dialog, with the command line's status.
  if (!installing_) {
    interrupt::set_interrupted_text("Interrupted.");
    interrupt::end_now();
  }
}

void MainWindow::on_close(wxCloseEvent& event) {
  // Closing during an installation is Cancel and a wait for it: nothing half-written stays behind.
  if (work_.busy() && !interrupt::requested()) {
    cancel_requested_ = true;
    interrupt::request_stop();
  }
  work_.finish();
  event.Skip();
}

void MainWindow::set_status(const std::string& line) {
  status_->SetLabel(wxString::FromUTF8(line));
  status_->Wrap(panel_->GetClientSize().GetWidth() - FromDIP(32));
  panel_->Layout();
  // A longer text makes the window taller rather than pushing the buttons out of it.
  const wxSize needed = panel_->GetSizer()->GetMinSize();
  const wxSize have = GetClientSize();
  if (needed.GetHeight() > have.GetHeight() || needed.GetWidth() > have.GetWidth()) {
    SetClientSize(
        wxSize(std::max(needed.GetWidth(), have.GetWidth()), std::max(needed.GetHeight(), have.GetHeight())));
    panel_->Layout();
  }
}

}  // namespace veltane::gui
