// Work that outlives an installation (the wait for a started server); the process joins it before exiting.
#pragma once

#include <functional>

namespace veltane::runtime {

void spawn_background_task(std::function<void()> task);
// Blocks until every background task has ended.
void join_background_tasks();

}  // namespace veltane::runtime
