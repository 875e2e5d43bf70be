// Redaction of credentials for log records.
#include "net/redact.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace veltane::net {
namespace {

bool ends_authority(char c) {
  return c == '/' || c == '?' || c == '#' || c == '\'' || c == '"' || c == '<' || c == '>' ||
         std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string redact_credentials(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  for (std::size_t mark = text.find("://"); mark != std::string_view::npos; mark = text.find("://", mark)) {
    std::size_t start = mark + 3;
    std::size_t end = start;
    while (end < text.size() && !ends_authority(text[end])) ++end;
    std::string_view authority = text.substr(start, end - start);
    std::size_t at = authority.rfind('@');
    std::size_t colon = at == std::string_view::npos ? at : authority.substr(0, at).find(':');
    if (colon != std::string_view::npos) {
      out.append(text.substr(done, start + colon + 1 - done));
      out.append("***");
      done = start + at;
    }
    mark = end;
  }
  out.append(text.substr(done));
  return out;
}

std::string redact_header_line(std::string_view line) {
  static constexpr std::array<std::string_view, 4> secret_headers = {"authorization", "proxy-authorization",
                                                                     "cookie", "set-cookie"};
  std::size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())) != 0) name.remove_suffix(1);
    for (std::string_view secret : secret_headers) {
      if (iequals(name, secret)) return std::string(line.substr(0, colon)) + ": ***";
    }
  }
  return redact_credentials(line);
}

}  // namespace veltane::net
