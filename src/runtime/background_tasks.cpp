// Background threads joined at process end.
#include "runtime/background_tasks.hpp"

#include <mutex>
#include <thread>
#include <vector>

namespace veltane::runtime {
namespace {

// Guards both variables below.
std::mutex tasks_mutex;
std::vector<std::thread> tasks;
std::optional<int> named_status;

}  // namespace

void spawn_background_task(std::function<std::optional<int>()> task) {
  std::lock_guard lock(tasks_mutex);
  tasks.emplace_back([task = std::move(task)] {
    const std::optional<int> status = task();
    if (!status) return;
    std::lock_guard status_lock(tasks_mutex);
    // The task that finishes last with a status wins, whatever the order of starting.
    named_status = status;
  });
}

std::optional<int> join_background_tasks() {
  std::vector<std::thread> running;
  {
    std::lock_guard lock(tasks_mutex);
    // Taken out so that the joins run without the mutex: a finishing task needs it to store its
    // status and would otherwise deadlock.
    running.swap(tasks);
  }
  for (auto& task : running) task.join();
  std::lock_guard lock(tasks_mutex);
  return named_status;
}

}  // namespace veltane::runtime
