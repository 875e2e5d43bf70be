// The log filter: which loggers a VELTANE_LOG value enables, including loggers created afterwards.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/logging.hpp"

namespace veltane::runtime {
namespace {

// Sets VELTANE_LOG (or unsets it for nullptr) for one test and restores it afterwards.
class LogFilter {
 public:
  explicit LogFilter(const char* value) {
    const char* saved = std::getenv("VELTANE_LOG");
    if (saved != nullptr) saved_ = saved;
    if (value == nullptr) {
      ::unsetenv("VELTANE_LOG");
    } else {
      ::setenv("VELTANE_LOG", value, 1);
    }
  }
  ~LogFilter() {
    if (saved_.has_value()) {
      ::setenv("VELTANE_LOG", saved_->c_str(), 1);
    } else {
      ::unsetenv("VELTANE_LOG");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(Logging, DefaultFilterEnablesOnlyTheProgramsOwnLoggerAtInfo) {
  LogFilter filter(nullptr);
  init_logging();
  EXPECT_EQ(spdlog::default_logger()->name(), "veltane_installer");
  EXPECT_EQ(spdlog::default_logger()->level(), spdlog::level::info);
  EXPECT_EQ(logger("veltane_installer::http")->level(), spdlog::level::off);
}

TEST(Logging, FilterReachesLoggersCreatedLater) {
  struct Case {
    const char* filter;
    spdlog::level::level_enum own;
    spdlog::level::level_enum http;
  };
  const Case cases[] = {
      {"veltane_installer::http=debug", spdlog::level::off, spdlog::level::debug},
      {"veltane_installer=warn,veltane_installer::http=trace", spdlog::level::warn, spdlog::level::trace},
      {"debug", spdlog::level::debug, spdlog::level::debug},  // a bare level applies to every logger
      {"", spdlog::level::off, spdlog::level::off},
  };
  for (const auto& c : cases) {
    LogFilter filter(c.filter);
    spdlog::drop("veltane_installer::http");
    init_logging();
    EXPECT_EQ(logger("veltane_installer")->level(), c.own) << c.filter;
    EXPECT_EQ(logger("veltane_installer::http")->level(), c.http) << c.filter;
  }
}

}  // namespace
}  // namespace veltane::runtime
