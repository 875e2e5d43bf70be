// Clipboard tools run without a shell; the text goes to their standard input.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/clipboard.hpp"

extern char** environ;

namespace veltane::os {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class SpawnFileActions {
 public:
  SpawnFileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnFileActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

bool environment_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::vector<std::vector<std::string>> candidate_tools() {
  std::vector<std::vector<std::string>> tools;
#ifdef __APPLE__
  tools.push_back({"pbcopy"});
#else
  if (environment_set("WAYLAND_DISPLAY")) tools.push_back({"wl-copy"});
  if (environment_set("DISPLAY")) {
    tools.push_back({"xclip", "-selection", "clipboard"});
    tools.push_back({"xsel", "--clipboard", "--input"});
  }
#endif
  return tools;
}

bool send_all(int fd, std::string_view text) {
  while (!text.empty()) {
    // A socket instead of a pipe: MSG_NOSIGNAL turns a tool that exits early into an error, not SIGPIPE.
    auto sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool wait_for_success(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ClipboardResult run_tool(const std::vector<std::string>& tool, std::string_view text) {
  constexpr auto failed = ClipboardResult::failed;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return failed;
  FileDescriptor ours(ends[0]);
  FileDescriptor theirs(ends[1]);

  SpawnFileActions actions;
  if (!actions.ok()) return failed;
  // Output to /dev/null: xclip leaves a process holding the selection, and it would hold a captured
  // pipe open forever.
  if (::posix_spawn_file_actions_adddup2(actions.get(), theirs.get(), STDIN_FILENO) != 0 ||
      ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0 ||
      ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0) != 0) {
    return failed;
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // The tool may outlive us (xclip serves the selection): it must not keep our connections open.
  if (::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1) != 0) return failed;
#endif

  std::vector<char*> argv;
  for (const auto& argument : tool) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child = 0;
  // glibc reports a program that cannot be executed here (ENOENT: not installed).
  if (const int error = ::posix_spawnp(&child, argv[0], actions.get(), nullptr, argv.data(), environ); error != 0) {
    return error == ENOENT ? ClipboardResult::no_tool : failed;
  }
  theirs.reset();
  bool sent = send_all(ours.get(), text);
  // End of input: the tool reads until the stream closes.
  ours.reset();
  bool exited_ok = wait_for_success(child);
  return sent && exited_ok ? ClipboardResult::copied : failed;
}

}  // namespace

ClipboardResult copy_to_clipboard(std::string_view text) {
  const auto tools = candidate_tools();
  if (tools.empty()) return ClipboardResult::no_display;
  // "No tool" only when none is installed: a tool that ran and failed is the better reason to give.
  ClipboardResult result = ClipboardResult::no_tool;
  for (const auto& tool : tools) {
    const ClipboardResult outcome = run_tool(tool, text);
    if (outcome == ClipboardResult::copied) return outcome;
    if (outcome == ClipboardResult::failed) result = outcome;
  }
  return result;
}

}  // namespace veltane::os
