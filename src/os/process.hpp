// Started programs: the server that `server … run` starts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltane::os {

#ifdef _WIN32
using ProcessId = unsigned long;
#else
using ProcessId = int;
#endif

class ChildProcess {
 public:
  // Starts `program` with `arguments` in `folder`, its standard streams and environment inherited. A
  // program named without a folder is looked up on PATH (on Windows also with each extension of PATHEXT).
  // Throws std::system_error; ENOENT when there is no such program.
  static ChildProcess start(const std::string& program, const std::vector<std::string>& arguments,
                            const std::filesystem::path& folder);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();  // the program keeps running

  ProcessId id() const noexcept { return id_; }
  // Its exit status, or 128 + N when signal N ended it (as shells report it). Nothing when it cannot be
  // waited for.
  std::optional<int> wait();

 private:
  ChildProcess(ProcessId id, void* handle) noexcept : id_(id), handle_(handle) {}
  ProcessId id_;
  void* handle_;  // Windows' process handle; unused elsewhere
};

}  // namespace veltane::os
