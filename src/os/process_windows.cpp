// Started programs on Windows: an explicit PATH and PATHEXT search (CreateProcess alone would try the
// program's own folder and the current folder first, and only ".exe"), and a command line quoted so that
// the program's C runtime splits it back into the same arguments.
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "os/file.hpp"
#include "os/process.hpp"
#include "os/windows_error.hpp"

namespace veltane::os {
namespace {

// On Windows a path's native form is UTF-16, so the path conversion serves for arguments as well.
std::wstring wide(const std::string& utf8) {
  return path_from_utf8(utf8).native();
}

std::vector<std::string> split(const char* value, char separator) {
  std::vector<std::string> parts;
  if (value == nullptr) return parts;
  std::string part;
  // The terminating null is treated like a separator, so the last part is stored too. Empty parts
  // are dropped: "a;;b" gives "a" and "b".
  for (const char* c = value;; ++c) {
    if (*c == separator || *c == '\0') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      if (*c == '\0') break;
    } else {
      part += *c;
    }
  }
  return parts;
}

bool is_file(const std::filesystem::path& path) {
  std::error_code error;
  // With the error_code overload, a path that cannot be examined counts as no file instead of
  // throwing.
  return std::filesystem::is_regular_file(path, error);
}

std::optional<std::filesystem::path> find_program(const std::string& program) {
  const std::filesystem::path given = path_from_utf8(program);
  std::vector<std::string> extensions;
  // A name with an extension is tried as given first: "tool.exe" before "tool.exe.COM". A bare
  // "tool" is tried only with extensions added.
  if (given.has_extension()) extensions.push_back("");
  auto pathext = split(std::getenv("PATHEXT"), ';');
  if (pathext.empty()) pathext = {".COM", ".EXE", ".BAT", ".CMD"};
  extensions.insert(extensions.end(), pathext.begin(), pathext.end());

  const auto with_extension = [](const std::filesystem::path& base, const std::string& extension) {
    std::filesystem::path candidate = base;
    candidate += path_from_utf8(extension);
    return candidate;
  };
  // A name with a folder part skips the PATH search.
  if (given.has_parent_path()) {
    for (const auto& extension : extensions) {
      if (auto candidate = with_extension(given, extension); is_file(candidate)) return candidate;
    }
    return std::nullopt;
  }
  // Folders form the outer loop: a match in an earlier folder wins whatever its extension.
  for (const auto& folder : split(std::getenv("PATH"), ';')) {
    for (const auto& extension : extensions) {
      if (auto candidate = with_extension(path_from_utf8(folder) / given, extension); is_file(candidate))
        return candidate;
    }
  }
  return std::nullopt;
}

// The quoting the Microsoft C runtime undoes: backslashes are literal except before a quote.
void append_quoted(std::wstring& line, const std::wstring& argument) {
  // An empty argument needs quotes, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and one more escapes the quote: one backslash and a
    // quote become three backslashes and a quote.
    if (c == L'"')
      line.append(backslashes * 2 + 1, L'\\');
    else
      line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  // Doubled so that trailing backslashes do not escape the closing quote: two become four.
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

ChildProcess ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& folder) {
  const auto found = find_program(program);
  if (!found) throw std::system_error(ENOENT, std::generic_category());
  // Not const: CreateProcessW may write into the command line buffer it is given.
  std::wstring line;
  append_quoted(line, found->native());
  for (const auto& argument : arguments) {
    line += L' ';
    append_quoted(line, wide(argument));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // Inheriting handles passes the standard streams on; our own files are opened not inheritable.
  if (!CreateProcessW(found->c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                      nullptr, folder.c_str(), &startup, &started)) {
    throw std::system_error(errno_from_windows(GetLastError()), std::generic_category());
  }
  // Closing the thread handle does not affect the thread. The process handle passes to the
  // ChildProcess, which closes it.
  CloseHandle(started.hThread);
  return ChildProcess(started.dwProcessId, started.hProcess);
}

// Emptying the source leaves one owner, so the handle is closed once.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : id_(std::exchange(other.id_, 0)), handle_(std::exchange(other.handle_, nullptr)) {}

ChildProcess::~ChildProcess() {
  // Releases the handle only; the process runs on.
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

std::optional<int> ChildProcess::wait() {
  if (handle_ == nullptr || WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD status = 0;
  if (!GetExitCodeProcess(static_cast<HANDLE>(handle_), &status)) return std::nullopt;
  // Windows has no signal statuses, so the code is passed on as it is; values above 0x7FFFFFFF
  // become negative.
  return static_cast<int>(status);
}

}  // namespace veltane::os
