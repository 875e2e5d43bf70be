// Background threads joined at process end.
#include "runtime/background_tasks.hpp"

#include <mutex>
#include <thread>
#include <vector>

namespace veltane::runtime {
namespace {

std::mutex tasks_mutex;
std::vector<std::thread> tasks;

}  // namespace

void spawn_background_task(std::function<void()> task) {
  std::lock_guard lock(tasks_mutex);
  tasks.emplace_back(std::move(task));
}

void join_background_tasks() {
  std::vector<std::thread> running;
  {
    std::lock_guard lock(tasks_mutex);
    running.swap(tasks);
  }
  for (auto& task : running) task.join();
}

}  // namespace veltane::runtime
