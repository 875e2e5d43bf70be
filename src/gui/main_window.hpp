// The installer's window: what to install and where, Install and Cancel, the progress of an installation
// and its result. The services are asked and the installation runs on worker threads (BackgroundWork);
// their answers come back through CallAfter, so the window never waits and never freezes.
#pragma once

#include <wx/frame.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/background_work.hpp"
#include "install/listings.hpp"
#include "install/outcome.hpp"
#include "install/request.hpp"
#include "runtime/interrupt.hpp"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxGauge;
class wxPanel;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
class wxCloseEvent;

namespace veltane::gui {

enum class Mode { Client = 0, Instance = 1, Server = 2 };

class MainWindow final : public wxFrame {
 public:
  MainWindow();
  ~MainWindow() override;

 private:
  void show_icon();
  void build();
  void relabel();
  void apply_mode(Mode mode);
  void show_mode_help();

  // The lists: asked for at start, again for another generation and on "Try again".
  void fetch_all();
  void refresh_lists();
  void show_game_versions();
  void show_loader_versions();
  void show_generations();
  void lists_failed(const std::string& error);
  void show_lists_state();
  void forget_last_installation();
  services::LoaderType chosen_loader() const;
  void update_install_button();

  std::optional<std::uint32_t> chosen_generation() const;
  install::InstallRequest request() const;
  void install();
  void cancel();
  void show_progress(std::uint64_t run, float fraction, const std::string& line);
  void finish_installation(install::InstallationOutcome outcome);
  void show_success(const install::InstallationReport& report);
  void show_error(const std::string& error);
  void pick_location();
  void on_interrupt_requested();
  void on_close(wxCloseEvent& event);
  void set_status(const std::string& text);
  void show_status();
  void fit_to_content();

  wxPanel* panel_ = nullptr;
  wxStaticText* language_label_ = nullptr;
  wxChoice* language_ = nullptr;
  wxStaticText* mode_label_ = nullptr;
  std::array<wxRadioButton*, 3> modes_{};
  wxStaticText* mode_help_ = nullptr;
  wxStaticText* game_version_label_ = nullptr;
  wxChoice* game_version_ = nullptr;
  wxTextCtrl* version_search_ = nullptr;
  wxStaticText* versions_note_ = nullptr;
  wxCheckBox* snapshots_ = nullptr;
  wxCheckBox* historical_ = nullptr;
  wxStaticText* loader_label_ = nullptr;
  wxChoice* loader_ = nullptr;
  wxStaticText* loader_version_label_ = nullptr;
  wxChoice* loader_version_ = nullptr;
  wxCheckBox* loader_betas_ = nullptr;
  wxStaticText* loader_version_help_ = nullptr;
  wxStaticText* generation_label_ = nullptr;
  wxChoice* generation_ = nullptr;
  wxStaticText* generation_help_ = nullptr;
  wxStaticText* location_label_ = nullptr;
  wxTextCtrl* location_ = nullptr;
  wxButton* pick_location_ = nullptr;
  wxCheckBox* generate_profile_ = nullptr;
  wxCheckBox* generate_zip_ = nullptr;
  wxCheckBox* copy_profile_path_ = nullptr;
  wxCheckBox* download_server_ = nullptr;
  wxCheckBox* include_wendle_ = nullptr;
  wxStaticText* wendle_description_ = nullptr;
  wxGauge* progress_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxButton* retry_ = nullptr;
  wxButton* install_ = nullptr;
  wxButton* cancel_ = nullptr;

  std::string status_text_;  // the status line's whole text; it shows what fits
  int status_width_ = 0;     // the width it was fitted to

  std::vector<std::string> locales_;  // the language list's catalogue locales, in its order
  Mode mode_ = Mode::Client;
  std::array<std::string, 3> locations_;  // per mode: the default folder, then what the user made of it
  std::vector<install::GameVersionEntry> game_versions_;  // every supported one; the check boxes filter
  std::optional<std::map<services::LoaderType, install::LoaderVersions>> loader_versions_;
  std::optional<install::IntermediaryGenerations> generations_;
  bool game_versions_in_ = false;
  std::map<services::LoaderType, std::string> loader_errors_;  // each loader whose list failed, and why
  std::optional<std::string> lists_error_;
  bool lists_status_ = false;  // the status line says what the lists are doing (not an installation)
  bool finished_ = false;      // the bar and the status line show an installation that ended

  // Answers of an older request for the lists (another generation chosen since) are dropped.
  std::uint64_t lists_request_ = 0;
  std::uint64_t run_ = 0;
  struct Installed {
    std::string game_version;
    std::string loader;
    std::string loader_version;
    std::string folder;
  };
  Installed installed_;  // what the last installation was asked to install, and where
  bool installing_ = false;
  bool cancel_requested_ = false;

  BackgroundWork work_;
  // Last member: gone before anything the wake-up may touch.
  std::unique_ptr<runtime::interrupt::WakeUp> wake_up_;
};

}  // namespace veltane::gui
