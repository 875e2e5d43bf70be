// Work that outlives an installation (the wait for a started server); the process joins it before exiting.
#pragma once

#include <functional>
#include <optional>

namespace veltane::runtime {

// A task may return the exit status the process should end with (a started server's), or nothing.
void spawn_background_task(std::function<std::optional<int>()> task);
// Blocks until every background task has ended; returns the exit status the last of them named, if any.
std::optional<int> join_background_tasks();

}  // namespace veltane::runtime
