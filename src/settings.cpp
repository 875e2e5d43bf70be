// Settings read from the environment, checked when read.
#include "settings.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "errors.hpp"
#include "locales/catalogue.hpp"

namespace veltane::settings {
namespace {

// Unset and empty variables both give an empty view, which the callers answer with their fallback.
// The view points into the process environment, so it must be copied before anything changes that
// variable.
std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

bool host_character(char c) {
  // isalnum is undefined for negative values, which a plain char can hold for bytes above 127;
  // hence the cast.
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
}

// scheme://host[:port][/path] with an http(s) scheme, no user info, query or fragment. The path is
// allowed because a mirror may serve a repository below a prefix.
bool is_base_address(std::string_view url) {
  std::size_t separator = url.find("://");
  if (separator == std::string_view::npos) return false;
  std::string scheme(url.substr(0, separator));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https") return false;
  std::string_view rest = url.substr(separator + 3);
  // Callers append paths to the address. After a "?" or "#" such a path would land in the query or
  // fragment instead, and "@" would bring in user info.
  if (rest.find_first_of("?#@ \t\r\n\\") != std::string_view::npos) return false;
  std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view host = authority;
  std::string_view port;
  // A bracketed IPv6 address has colons of its own, so the port is looked for only after the "]".
  // An empty "[]" is refused.
  if (!authority.empty() && authority.front() == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    std::string_view address = authority.substr(1, close - 1);
    // Tests only the characters, not whether they form a valid IPv6 address.
    if (!std::all_of(address.begin(), address.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
        })) {
      return false;
    }
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      port = after.substr(1);
      if (port.empty()) return false;
    }
  } else {
    // Splits at the first colon. In "host:1:2" the port text is "1:2", which the number check
    // below refuses because parsing stops at the second colon.
    std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = authority.substr(colon + 1);
      if (port.empty()) return false;
    }
    if (host.empty() || !std::all_of(host.begin(), host.end(), host_character)) return false;
  }
  if (!port.empty()) {
    unsigned number = 0;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    // The whole text must be a number from 1 to 65535: "80x" leaves a rest, "0" is out of range,
    // and a value too large for unsigned sets `error`.
    if (error != std::errc() || end != port.data() + port.size() || number == 0 || number > 65535)
      return false;
  }
  return true;
}

std::string base_address(const char* variable, const char* fallback) {
  std::string_view value = environment(variable);
  // An empty variable counts as unset, as with the usual "VAR= command" idiom.
  if (value.empty()) return fallback;
  // Passing this check also means that a host follows "://", so the loop below, which strips
  // trailing slashes, stops at the host and cannot empty the view.
  if (!is_base_address(value)) {
    throw InstallerError(locales::translate("settings.error.not_an_address",
                                            {{"variable", variable}, {"value", std::string(value)}}));
  }
  while (value.back() == '/') value.remove_suffix(1);
  return std::string(value);
}

std::chrono::seconds seconds_setting(const char* variable, std::chrono::seconds fallback) {
  // One day, 86400 seconds.
  constexpr long long longest = 24 * 60 * 60;
  std::string_view value = environment(variable);
  if (value.empty()) return fallback;
  long long number = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // "30s" is refused because parsing stops before the "s". Zero and negative numbers fall below
  // the minimum of 1.
  if (error != std::errc() || end != value.data() + value.size() || number < 1 || number > longest) {
    throw InstallerError(locales::translate(
        "settings.error.not_seconds",
        {{"variable", variable}, {"value", std::string(value)}, {"longest", std::to_string(longest)}}));
  }
  return std::chrono::seconds(number);
}

}  // namespace

// The variable is read and checked on every call, so a bad value is reported when the address is
// first needed, not at startup.
std::string meta_url() {
  return base_address("VELTANE_META_URL", "https://meta.veltanemc.net");
}
std::string manifest_url() {
  return base_address("VELTANE_MANIFEST_URL", "https://versions.veltanemc.net");
}
std::string maven_url() {
  return base_address("VELTANE_MAVEN_URL", "https://maven.veltanemc.net");
}
std::string maven_release_url() {
  // maven_url() has its trailing slashes removed, so the join has exactly one.
  return maven_url() + "/releases";
}
std::string maven_release_library_url() {
  return maven_release_url() + "/";
}
std::string libraries_url() {
  return base_address("VELTANE_LIBRARIES_URL", "https://libraries.minecraft.net");
}

std::chrono::seconds connect_timeout() {
  return seconds_setting("VELTANE_CONNECT_TIMEOUT", std::chrono::seconds(30));
}
std::chrono::seconds stall_timeout() {
  return seconds_setting("VELTANE_STALL_TIMEOUT", std::chrono::seconds(60));
}

}  // namespace veltane::settings
