// The front end: start-up, dispatch to a listing or an installation with its progress display, and the
// one final report of a run.
#include "ui/cli.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "errors.hpp"
#include "settings.hpp"
#include "ui/background_tasks.hpp"
#include "ui/command_tree.hpp"
#include "ui/install.hpp"
#include "ui/listings.hpp"
#include "ui/locations.hpp"
#include "ui/logging.hpp"
#include "ui/progress_channel.hpp"
#include "ui/progress_display.hpp"

namespace veltane::ui {
namespace {

constexpr auto redraw_tick = std::chrono::milliseconds(100);
constexpr int abnormal_end_status = 101;

// What the installation thread hands back: its result, the InstallerError that ended it, or anything
// else it threw (a fault, reported as an abnormal end).
struct InstallationOutcome {
  std::optional<InstallationResult> result;
  std::optional<InstallerError> error;
  std::exception_ptr fault;
};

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

InstallationResult install_with_progress(CommandLine command_line) {
  auto channel = std::make_shared<ProgressChannel>();
  InstallationOutcome outcome;

  // Joined below, and by the destructor should the display throw.
  std::jthread task([&outcome, channel, command_line = std::move(command_line)]() mutable {
    SenderClosing closing(channel);
    try {
      outcome.result = do_install(std::move(command_line), ProgressSender(channel));
    } catch (const InstallerError& error) {
      outcome.error = error;
    } catch (...) {
      outcome.fault = std::current_exception();
    }
  });

  {
    auto display = ProgressDisplay::for_stderr();
    display.tick();
    // Blocks on the channel with the redraw tick as timeout: no busy loop while the installation waits on
    // the network. Leaves only when the task has ended and every report has been shown.
    while (true) {
      if (auto message = channel->receive_for(redraw_tick)) {
        display.println(message->text);
        display.set_position(fraction_to_position(message->fraction));
      } else if (channel->closed_and_empty()) {
        break;
      } else {
        display.tick();
      }
    }
    display.clear();
  }
  channel->close_receiver();
  task.join();

  if (outcome.fault) std::rethrow_exception(outcome.fault);
  if (outcome.error) throw *outcome.error;
  // The thread ends only by returning a result or throwing, so a result is there.
  return outcome.result.value();
}

// Listings first, in this order; anything else is an installation.
InstallationResult parse(CommandLine command_line) {
  if (command_line.intermediary_generations) {
    return list_intermediary_generations(*command_line.intermediary_generations);
  }
  if (command_line.loader_versions) return list_loader_versions(*command_line.loader_versions);
  if (command_line.game_versions) return list_game_versions(*command_line.game_versions);
  return install_with_progress(std::move(command_line));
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

int run(std::vector<std::string> arguments) {
  auto parsed = parse_command_line(std::move(arguments), default_directories(), std::cout, std::cerr);
  std::cout.flush();
  if (!parsed.command_line) return parsed.exit_status;

  try {
    if (parse(std::move(*parsed.command_line)) == InstallationResult::Installed) print_completion();
  } catch (const InstallerError& error) {
    std::fputs(fmt::format("Error while running Veltane Installer CLI: {}\n", error.what()).c_str(), stdout);
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main_entry(int argc, char** argv) {
  int status = 0;
  try {
    init_logging();
    status = run(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  } catch (const std::exception& fault) {
    std::fflush(stdout);
    std::fputs(fmt::format("veltane-installer: internal error: {}\n", fault.what()).c_str(), stderr);
    status = abnormal_end_status;
  } catch (...) {
    std::fflush(stdout);
    std::fputs("veltane-installer: internal error\n", stderr);
    status = abnormal_end_status;
  }
  // A started server keeps the installer alive until it ends.
  join_background_tasks();
  return status;
}

}  // namespace veltane::ui
