/*
 * Starts a program with posix_spawnp and waits for it by process id. The argument array and the
 * file actions live only for the duration of the start; the returned object carries the id that
 * wait() later hands to waitpid. Spawn calls return their error number instead of setting errno,
 * so that number goes straight into the exception.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "os/process.hpp"

extern char** environ;

namespace veltane::os {
namespace {

// Owns the file actions, so they are destroyed also when a later step of the start throws.
class SpawnFileActions {
 public:
  SpawnFileActions() {
    if (int error = posix_spawn_file_actions_init(&actions_); error != 0)
      throw std::system_error(error, std::generic_category());
  }
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;

  void change_directory(const std::filesystem::path& dir) {
    // The folder change happens in the child alone; this process keeps its own current folder.
    if (int error = posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str()); error != 0) {
      throw std::system_error(error, std::generic_category());
    }
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

}  // namespace

ChildProcess ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& folder) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  // The pointers refer to the caller's strings, which outlive the spawn call.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  SpawnFileActions actions;
  actions.change_directory(folder);
  pid_t pid = 0;
  if (int error = posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
      error != 0) {
    throw std::system_error(error, std::generic_category());
  }
  return ChildProcess(pid, nullptr);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : id_(std::exchange(other.id_, 0)), handle_(std::exchange(other.handle_, nullptr)) {}

ChildProcess::~ChildProcess() = default;

std::optional<int> ChildProcess::wait() {
  int status = 0;
  while (::waitpid(id_, &status, 0) < 0) {
    // Any other failure means there is no child left to wait for.
    if (errno != EINTR) return std::nullopt;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGTERM (15) gives 143.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return std::nullopt;
}

}  // namespace veltane::os
