// Logger set-up on spdlog: the registry keeps the filter, so loggers created later get their levels too.
#include "runtime/logging.hpp"

#include <spdlog/cfg/helpers.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "runtime/colour.hpp"

namespace veltane::runtime {
namespace {

constexpr const char* default_filter = "veltane_installer=info";
constexpr const char* own_logger = "veltane_installer";

std::atomic<spdlog::color_mode> style{spdlog::color_mode::automatic};
std::mutex creation;

spdlog::color_mode style_from_environment() {
  const char* value = std::getenv("VELTANE_LOG_STYLE");
  const std::string_view text = value == nullptr ? "auto" : value;
  if (text == "always") return spdlog::color_mode::always;
  if (text == "never") return spdlog::color_mode::never;
  // Left to us, we follow the user's wish for no colour (NO_COLOR, TERM=dumb).
  if (colour_from_environment() == Colour::Off) return spdlog::color_mode::never;
  return spdlog::color_mode::automatic;
}

}  // namespace

void init_logging() {
  style = style_from_environment();
  // Everything not named in the filter stays quiet.
  spdlog::set_level(spdlog::level::off);
  const char* filter = std::getenv("VELTANE_LOG");
  spdlog::cfg::helpers::load_levels(filter == nullptr ? default_filter : filter);
  // The stock default logger writes to standard output, which is reserved for results.
  spdlog::set_default_logger(logger(own_logger));
}

std::shared_ptr<spdlog::logger> logger(const std::string& name) {
  // Creating a name twice throws in spdlog; two threads may ask for the same one at once.
  std::lock_guard lock(creation);
  if (auto existing = spdlog::get(name)) return existing;
  return spdlog::stderr_color_mt(name, style.load());
}

}  // namespace veltane::runtime
