// The front end: start-up, dispatch to a listing or an installation with its progress display, and the
// one final report of a run.
#include "cli/cli.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "cli/command_tree.hpp"
#include "cli/listings.hpp"
#include "cli/progress_display.hpp"
#include "errors.hpp"
#include "install/default_folders.hpp"
#include "install/outcome.hpp"
#include "locales/catalogue.hpp"
#include "locales/user_locale.hpp"
#include "os/console.hpp"
#include "runtime/background_tasks.hpp"
#include "runtime/interrupt.hpp"
#include "runtime/logging.hpp"
#include "runtime/progress_channel.hpp"
#include "settings.hpp"
#include "text/printable.hpp"

namespace veltane::cli {

namespace interrupt = runtime::interrupt;
using runtime::ProgressChannel;
using runtime::ProgressSender;
namespace {

constexpr auto redraw_tick = std::chrono::milliseconds(100);
// How long an interrupted installation may take to unwind (cancel transfers, remove temporary files)
// before the front end gives up waiting for it.
constexpr auto unwind_limit = std::chrono::seconds(5);
constexpr int failure_status = 1;
constexpr int abnormal_end_status = 101;

constexpr const char* installation_interrupted = "Installation interrupted.";
constexpr const char* listing_interrupted = "Interrupted.";

// The installation thread did not unwind in time: leave without it, removing its temporary files.
[[noreturn]] void abandon_installation() {
  std::fflush(stdout);
  interrupt::end_now();
}

// Closes the sending side when the installation ends by any path, so the front end stops waiting.
class SenderClosing {
 public:
  explicit SenderClosing(std::shared_ptr<ProgressChannel> channel) : channel_(std::move(channel)) {}
  ~SenderClosing() { channel_->close(); }
  SenderClosing(const SenderClosing&) = delete;
  SenderClosing& operator=(const SenderClosing&) = delete;

 private:
  std::shared_ptr<ProgressChannel> channel_;
};

install::InstallationReport install_with_progress(install::InstallRequest request) {
  auto channel = std::make_shared<ProgressChannel>();
  // What the installation thread hands back: its result, the InstallerError that ended it, its
  // interruption, or anything else it threw (a fault, reported as an abnormal end).
  install::InstallationOutcome outcome;

  // Joined below, and by the destructor should the display throw.
  std::jthread task([&outcome, channel, request = std::move(request)]() mutable {
    SenderClosing closing(channel);
    const ProgressSender progress(channel);
    outcome = install::run_installation(std::move(request), progress);
  });

  {
    auto display = ProgressDisplay::for_stderr();
    interrupt::WakeUp wake_up([channel] { channel->wake(); });
    std::optional<std::chrono::steady_clock::time_point> unwind_deadline;
    display.tick();
    // Blocks on the channel with the redraw tick as timeout: no busy loop while the installation waits on
    // the network. Leaves only when the task has ended and every report has been shown.
    while (true) {
      if (!unwind_deadline && interrupt::requested()) {
        // The bar goes at once; the installation unwinds on its own thread meanwhile.
        display.clear();
        unwind_deadline = std::chrono::steady_clock::now() + unwind_limit;
      }
      if (auto message = channel->receive_for(redraw_tick)) {
        if (unwind_deadline) continue;
        display.println(message->text);
        display.set_position(fraction_to_position(message->fraction));
      } else if (channel->closed_and_empty()) {
        break;
      } else if (unwind_deadline) {
        if (std::chrono::steady_clock::now() >= *unwind_deadline) abandon_installation();
      } else {
        display.tick();
      }
    }
    display.clear();
  }
  channel->close_receiver();
  task.join();

  if (outcome.fault) std::rethrow_exception(outcome.fault);
  // A failure while stopping is most likely caused by the stop: report the interruption, not an error.
  // An installation that completed all the same is reported as complete, as its files are.
  if (outcome.interrupted || (outcome.error && interrupt::requested())) {
    throw interrupt::InterruptedError(interrupt::signal_number());
  }
  if (outcome.error) throw *outcome.error;
  // The thread ends only by returning a result or throwing, so a result is there.
  return outcome.report.value();
}

void print_completion() {
  std::fputs(
      "Installation complete!\n"
      "Veltane has been successfully installed.\n"
      "Most mods require that you also download the Veltane Standard Libraries mod and place it in your mods "
      "folder.\n",
      stdout);
  std::fputs(fmt::format("You can find it at {}\n", settings::standard_libraries_page).c_str(), stdout);
}

// A listing prints its data; an installation runs with the progress display and ends with the completion
// lines when it installed something.
void run_command(CommandLine command_line) {
  interrupt::set_interrupted_text(listing_interrupted);
  if (const auto* generations = std::get_if<IntermediaryGenerationsCommand>(&command_line)) {
    print_intermediary_generations(*generations);
  } else if (const auto* loaders = std::get_if<LoaderVersionsCommand>(&command_line)) {
    print_loader_versions(*loaders);
  } else if (const auto* games = std::get_if<GameVersionsCommand>(&command_line)) {
    print_game_versions(*games);
  } else {
    interrupt::set_interrupted_text(installation_interrupted);
    auto request = std::get<install::InstallRequest>(std::move(command_line));
    const install::InstallationReport report = install_with_progress(std::move(request));
    if (report.result == install::InstallationResult::Installed) {
      print_completion();
      // Text from the services (versions, names) may be in it: nothing in it may drive the terminal. It may
      // be more than one line (a server run's why and its EULA step).
      std::string_view lines = report.next_step;
      while (!lines.empty()) {
        const auto end = lines.find('\n');
        std::fputs((text::printable(lines.substr(0, end)) + "\n").c_str(), stdout);
        if (end == std::string_view::npos) break;
        lines.remove_prefix(end + 1);
      }
    }
  }
}

int report_interruption() {
  std::fflush(stdout);
  interrupt::report();
  return interrupt::exit_status();
}

int run(std::vector<std::string> arguments) {
  // Help goes to standard output, but a bare invocation's to standard error: wrap for whichever is a
  // terminal, and at 80 columns when neither is.
  const int help_stream = os::is_terminal(1) ? 1 : 2;
  auto parsed = parse_command_line(std::move(arguments), install::default_directories(), std::cout, std::cerr,
                                   terminal_width(help_stream));
  std::cout.flush();
  if (!parsed.command_line) return parsed.exit_status;

  try {
    run_command(std::move(*parsed.command_line));
  } catch (const interrupt::InterruptedError&) {
    return report_interruption();
  } catch (const InstallerError& error) {
    // A listing whose transfer was cut short by the signal is interrupted, not failed.
    if (interrupt::requested()) return report_interruption();
    // The text may carry names and documents from a service: nothing in it may drive the terminal.
    std::fputs(
        fmt::format("Error while running Veltane Installer CLI: {}\n", text::printable(error.what())).c_str(),
        stdout);
    std::fflush(stdout);
    // Scripts, service managers and container builds must see the failure.
    return failure_status;
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main_entry(int argc, char** argv) {
  int status = 0;
  try {
    os::prepare_console();
    interrupt::install_handlers();
    // Before any other thread translates. Only catalogue texts follow it: the fixed English lines, the
    // listings, help and the files written stay as they are.
    locales::set_current_locale(locales::locale_from_environment(std::getenv));
    runtime::init_logging();
    status = run(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  } catch (const interrupt::InterruptedError&) {
    status = report_interruption();
  } catch (const std::exception& fault) {
    std::fflush(stdout);
    std::fputs(fmt::format("veltane-installer: internal error: {}\n", text::printable(fault.what())).c_str(),
               stderr);
    status = abnormal_end_status;
  } catch (...) {
    std::fflush(stdout);
    std::fputs("veltane-installer: internal error\n", stderr);
    status = abnormal_end_status;
  }
  // A started server keeps the installer alive until it ends, and its status becomes the installer's:
  // the installer's own work was done when it started the server.
  if (const auto server_status = runtime::join_background_tasks()) status = *server_status;
  return status;
}

}  // namespace veltane::cli
