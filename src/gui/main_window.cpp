// The installer's window.
#include "gui/main_window.hpp"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/gauge.h>
#include <wx/iconbndl.h>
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

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "errors.hpp"
#include "gui/accessible_name.hpp"
#include "gui/fitted_text.hpp"
#include "gui/summary.hpp"
#include "install/choices.hpp"
#include "install/default_folders.hpp"
#include "locales/catalogue.hpp"
#include "os/file.hpp"
#include "runtime/progress.hpp"
#include "services/loader_type.hpp"
#include "text/printable.hpp"

namespace veltane::gui {

namespace interrupt = runtime::interrupt;

namespace {

constexpr int progress_range = 1000;
// How many game versions the list holds at most: a native list is slow to fill and to open with thousands.
constexpr std::size_t shown_versions_limit = 250;
// The status line keeps room for this many lines, so the buttons do not move with each progress line, and
// shows at most max_status_lines of a longer text.
constexpr int status_lines = 3;
constexpr std::size_t max_status_lines = 8;
// The explanations under the choices wrap at this width (in pixels at 1×).
constexpr int help_width = 440;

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
  // A wider or narrower window lays the status line out anew, after the panel's own layout.
  panel_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (!status_text_.empty() && panel_->GetClientSize().GetWidth() - 32 != status_width_) {
      CallAfter(&MainWindow::show_status);
    }
  });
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
  // A short explanation under a choice, in the second column.
  const auto help_row = [&] {
    auto* help = new wxStaticText(panel_, wxID_ANY, wxString());
    help->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    grid->Add(0, 0);
    grid->Add(help, 0, wxEXPAND);
    return help;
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
  mode_help_ = help_row();

  label(game_version_label_);
  game_version_ = new wxChoice(panel_, wxID_ANY);
  snapshots_ = new wxCheckBox(panel_, wxID_ANY, wxString());
  historical_ = new wxCheckBox(panel_, wxID_ANY, wxString());
  row(game_version_, {snapshots_, historical_});
  grid->Add(0, 0);
  version_search_ = new wxTextCtrl(panel_, wxID_ANY);
  versions_note_ = new wxStaticText(panel_, wxID_ANY, wxString());
  versions_note_->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  row(version_search_, {versions_note_});

  label(loader_label_);
  loader_ = new wxChoice(panel_, wxID_ANY);
  row(loader_, {});

  label(loader_version_label_);
  loader_version_ = new wxChoice(panel_, wxID_ANY);
  loader_betas_ = new wxCheckBox(panel_, wxID_ANY, wxString());
  row(loader_version_, {loader_betas_});
  loader_version_help_ = help_row();

  label(generation_label_);
  generation_ = new wxChoice(panel_, wxID_ANY);
  row(generation_, {});
  generation_help_ = help_row();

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
  // Its size is set by show_status, never by its text: a long line must not widen the window.
  status_ =
      new wxStaticText(panel_, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
  status_->SetMinSize(wxSize(FromDIP(100), status_lines * status_->GetCharHeight()));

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
  version_search_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { show_game_versions(); });
  historical_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { show_game_versions(); });
  loader_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    forget_last_installation();
    show_loader_versions();
  });
  loader_betas_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { show_loader_versions(); });
  game_version_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    forget_last_installation();
    update_install_button();
  });
  loader_version_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    forget_last_installation();
    update_install_button();
  });
  generation_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    forget_last_installation();
    refresh_lists();
  });
  location_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { forget_last_installation(); });
  for (auto* option :
       {generate_profile_, generate_zip_, copy_profile_path_, download_server_, include_wendle_}) {
    option->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { forget_last_installation(); });
  }
  pick_location_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { pick_location(); });
  retry_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { fetch_all(); });
  install_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { install(); });
  cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); });
}

// Every text of the window from the catalogue in the current locale.
void MainWindow::relabel() {
  SetTitle(tr("gui.ui.title"));
  language_label_->SetLabel(tr("gui.ui.language"));
  mode_label_->SetLabel(tr("gui.ui.install_for"));
  show_mode_help();
  loader_version_help_->SetLabel(
      tr("gui.help.loader_version", {{"checkbox", locales::translate("gui.ui.show_loader_betas")}}));
  loader_version_help_->Wrap(FromDIP(help_width));
  generation_help_->SetLabel(tr("gui.help.generation"));
  generation_help_->Wrap(FromDIP(help_width));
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
  version_search_->SetHint(tr("gui.ui.search_available_versions"));
  set_accessible_name(*version_search_, locales::translate("gui.ui.search_available_versions"));
  set_accessible_name(*loader_, locales::translate("gui.ui.loader"));
  set_accessible_name(*loader_version_, locales::translate("gui.ui.loader_version"));
  set_accessible_name(*generation_, locales::translate("gui.ui.generation"));
  set_accessible_name(*location_, utf8(location_label_->GetLabel()));
  set_accessible_name(*progress_, locales::translate("gui.ui.progress"));
  show_game_versions();
  if (lists_status_) show_lists_state();

  wendle_description_->Wrap(FromDIP(520));
  fit_to_content();
}

void MainWindow::apply_mode(Mode mode) {
  forget_last_installation();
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
  show_mode_help();
  fit_to_content();
}

void MainWindow::show_mode_help() {
  static constexpr std::array<std::string_view, 3> help = {"gui.help.mode.client", "gui.help.mode.instance",
                                                           "gui.help.mode.server"};
  mode_help_->SetLabel(tr(help[static_cast<std::size_t>(mode_)]));
  mode_help_->Wrap(FromDIP(help_width));
}

void MainWindow::fetch_all() {
  lists_error_.reset();
  refresh_lists();
}

void MainWindow::refresh_lists() {
  const std::uint64_t request_id = ++lists_request_;
  const auto generation = chosen_generation();
  const bool want_generations = !generations_;
  lists_error_.reset();
  game_versions_.clear();
  game_versions_in_ = false;
  loader_versions_.reset();
  loader_errors_.clear();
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
        game_versions_in_ = true;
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
      std::map<services::LoaderType, std::string> errors;
      std::optional<InstallerError> loader_error;
      for (const services::LoaderType type : services::all_loader_types) {
        try {
          lists.emplace(type, install::list_loader_versions(generation, type));
        } catch (const InstallerError& error) {
          errors.emplace(type, error.what());
          if (!loader_error) loader_error = error;
        }
      }
      if (lists.empty() && loader_error) throw *loader_error;
      post([this, lists = std::move(lists), errors = std::move(errors)] {
        loader_versions_ = lists;
        loader_errors_ = errors;
        show_loader_versions();
      });
    } catch (const InstallerError& error) {
      post([this, message = std::string(error.what())] { lists_failed(message); });
    } catch (const interrupt::InterruptedError&) {
      // The window is closing.
    }
  });
}

// A list of any length stays quick: the native list holds a bounded part of the versions, the search field
// finds the others, and a note says when some are not shown.
void MainWindow::show_game_versions() {
  const install::GameVersionFilter filter{.snapshots = snapshots_->GetValue(),
                                          .historical = historical_->GetValue()};
  const auto shown = install::shown_game_versions(game_versions_, filter, utf8(version_search_->GetValue()),
                                                  shown_versions_limit);
  refill(*game_version_, shown.items, shown.preselected);
  const wxString note = shown.items.size() < shown.matching
                            ? tr("gui.ui.versions_shown", {{"shown", std::to_string(shown.items.size())},
                                                           {"total", std::to_string(shown.matching)}})
                            : wxString();
  if (versions_note_->GetLabel() != note) {
    versions_note_->SetLabel(note);
    fit_to_content();
  }
  update_install_button();
}

void MainWindow::show_loader_versions() {
  install::ShownVersions shown;
  if (loader_versions_) {
    const auto type =
        services::all_loader_types[static_cast<std::size_t>(std::max(loader_->GetSelection(), 0))];
    const auto found = loader_versions_->find(type);
    if (found != loader_versions_->end())
      shown = install::shown_loader_versions(found->second, loader_betas_->GetValue());
  }
  refill(*loader_version_, shown.items, shown.preselected);
  update_install_button();
  show_lists_state();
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
  show_lists_state();
  update_install_button();
}

// What the status line says about the lists: that they are loading, that none could be loaded, or why the
// chosen loader's list could not, with Try again beside it. An installation's progress or result keeps the
// line until the next choice.
void MainWindow::show_lists_state() {
  if (installing_ || (!lists_status_ && !status_text_.empty())) return;
  std::string text;
  bool retry = false;
  const auto type = chosen_loader();
  const auto loader_error = loader_errors_.find(type);
  if (lists_error_) {
    text = locales::translate("gui.error.no_available_minecraft_versions") + "\n" +
           text::printable(*lists_error_);
    retry = true;
  } else if (!game_versions_in_ || !loader_versions_) {
    text = locales::translate("gui.status.loading_versions");
  } else if (loader_error != loader_errors_.end()) {
    text =
        locales::translate("gui.error.loader_versions_failed",
                           {{"loader", loader_item(type)}, {"error", text::printable(loader_error->second)}});
    retry = true;
  }
  set_status(text);
  lists_status_ = !text.empty();
  if (retry_->IsShown() != retry) {
    retry_->Show(retry);
    fit_to_content();
  }
}

// After an installation ended, the next choice starts afresh: the old bar and result go.
void MainWindow::forget_last_installation() {
  if (installing_ || !finished_) return;
  finished_ = false;
  progress_->SetValue(0);
  set_status({});
  show_lists_state();
}

services::LoaderType MainWindow::chosen_loader() const {
  return services::all_loader_types[static_cast<std::size_t>(std::max(loader_->GetSelection(), 0))];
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
  finished_ = false;
  cancel_requested_ = false;
  const std::uint64_t run = ++run_;
  for (wxWindow* control : std::initializer_list<wxWindow*>{
           modes_[0],        modes_[1],         modes_[2],     game_version_,
           version_search_,  snapshots_,        historical_,   loader_,
           loader_version_,  loader_betas_,     generation_,   location_,
           pick_location_,   generate_profile_, generate_zip_, copy_profile_path_,
           download_server_, include_wendle_,   retry_,        install_}) {
    control->Disable();
  }
  cancel_->Enable();
  progress_->SetValue(0);
  set_status({});
  installed_ = {.game_version = utf8(game_version_->GetStringSelection()),
                .loader = utf8(loader_->GetStringSelection()),
                .loader_version = utf8(loader_version_->GetStringSelection()),
                .folder = utf8(location_->GetValue())};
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
  finished_ = true;
  for (wxWindow* control : std::initializer_list<wxWindow*>{
           modes_[0], modes_[1], modes_[2], game_version_, version_search_, snapshots_, historical_, loader_,
           loader_version_, loader_betas_, generation_, location_, pick_location_, generate_profile_,
           generate_zip_, copy_profile_path_, download_server_, include_wendle_, retry_}) {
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
  show_success(*outcome.report);
}

void MainWindow::show_success(const install::InstallationReport& report) {
  show_summary(*this, {.game_version = installed_.game_version,
                       .loader = installed_.loader,
                       .loader_version = installed_.loader_version,
                       .folder = installed_.folder,
                       .next_step = report.next_step});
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
  // Closing during an installation is Cancel and a wait for it: nothing half-written stays behind. While the
  // lists load, it stops their requests. Either way the person quit: no interruption is left to report.
  const bool stopped_here = work_.busy() && !interrupt::requested();
  if (stopped_here) {
    cancel_requested_ = true;
    interrupt::request_stop();
  }
  work_.finish();
  if (stopped_here) interrupt::reset();
  event.Skip();
}

void MainWindow::set_status(const std::string& line) {
  status_text_ = line;
  lists_status_ = false;
  status_width_ = 0;
  show_status();
}

// The status line fitted to the window's width: broken at spaces, an over-long word (a folder) cut in its
// middle, the whole text in the tooltip when something is cut. The window grows taller for more lines,
// never wider.
void MainWindow::show_status() {
  const int width = panel_->GetClientSize().GetWidth() - 32;
  if (width <= 0) {
    status_->SetLabel(wxString::FromUTF8(status_text_));
    return;
  }
  status_width_ = width;
  const FittedText fitted = fit_text(wxString::FromUTF8(status_text_), *status_, width, max_status_lines);
  status_->SetLabel(fitted.text);
  if (fitted.cut) {
    status_->SetToolTip(wxString::FromUTF8(status_text_));
  } else {
    status_->UnsetToolTip();
  }
  const int lines = std::max(status_lines, static_cast<int>(fitted.lines));
  status_->SetMinSize(wxSize(FromDIP(100), lines * status_->GetCharHeight()));
  fit_to_content();
}

// The window never smaller than what it shows: its minimum follows the content as the mode, the language or
// the status line changes, and it grows when it is below that.
void MainWindow::fit_to_content() {
  const wxSize needed = panel_->GetSizer()->GetMinSize();
  SetMinClientSize(needed);
  const wxSize have = GetClientSize();
  if (needed.GetWidth() > have.GetWidth() || needed.GetHeight() > have.GetHeight()) {
    SetClientSize(
        wxSize(std::max(needed.GetWidth(), have.GetWidth()), std::max(needed.GetHeight(), have.GetHeight())));
  }
  panel_->Layout();
}

}  // namespace veltane::gui
