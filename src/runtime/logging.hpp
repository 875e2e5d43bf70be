// The logger set-up: level filter and colour style from the environment, records on standard error.
#pragma once

#include <spdlog/logger.h>

#include <memory>
#include <string>

namespace veltane::runtime {

// VELTANE_LOG is a spdlog level list ("veltane_installer=info", "veltane_installer::http=debug", "debug");
// loggers not named in it are off, unless it gives a bare level for all. VELTANE_LOG_STYLE is auto, always
// or never. Called once at start, before any logger exists.
void init_logging();

// The logger called `name` ("veltane_installer::http"), created on first use through a spdlog factory so
// that it gets its level from the filter, writing to standard error in the configured colour style.
std::shared_ptr<spdlog::logger> logger(const std::string& name);

}  // namespace veltane::runtime
