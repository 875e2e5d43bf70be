// RequestPlan: the memo of a run's answers over one TransferDriver.
#include "net/request_plan.hpp"

#include <optional>
#include <utility>

namespace veltane::net {
namespace {

thread_local RequestPlan* current_plan = nullptr;

}  // namespace

RequestPlan::RequestPlan() : previous_(current_plan) {
  current_plan = this;
}

RequestPlan::~RequestPlan() {
  current_plan = previous_;
}

RequestPlan* RequestPlan::current() noexcept {
  return current_plan;
}

RequestPlan::Entry& RequestPlan::start(const std::string& url) {
  auto [slot, inserted] = memo_.try_emplace(url);
  if (!inserted) return *slot->second;
  slot->second = std::make_unique<Entry>();
  Entry* entry = slot->second.get();
  try {
    entry->transfer = std::make_unique<Transfer>(
        url, [entry](std::string_view piece) { entry->answer.body.append(piece); });
    driver_.add(entry->transfer->handle(), [entry](CURLcode result) noexcept {
      try {
        entry->transfer->complete(result);
        entry->answer.content_type = entry->transfer->content_type();
      } catch (...) {
        entry->error = std::current_exception();
        entry->answer = {};
      }
      entry->transfer.reset();
      entry->done = true;
    });
  } catch (...) {
    // A request that cannot even start (an invalid setting) fails like one that was sent: for whoever
    // asks for its answer.
    entry->error = std::current_exception();
    entry->transfer.reset();
    entry->done = true;
  }
  return *entry;
}

void RequestPlan::prefetch(const std::string& url) {
  start(url);
}

const RequestPlan::Answer& RequestPlan::get(const std::string& url) {
  Entry& entry = start(url);
  while (!entry.done) driver_.drive();
  if (entry.error) std::rethrow_exception(entry.error);
  return entry.answer;
}

void prefetch(const std::string& url) {
  if (RequestPlan* plan = RequestPlan::current()) plan->prefetch(url);
}

CURLcode perform_in_run(CURL* easy) {
  RequestPlan* plan = RequestPlan::current();
  if (plan == nullptr) return perform_alone(easy);
  std::optional<CURLcode> result;
  TransferDriver& driver = plan->driver();
  driver.add(easy, [&result](CURLcode code) noexcept { result = code; });
  try {
    while (!result) driver.drive();
  } catch (...) {
    driver.cancel(easy);
    throw;
  }
  return *result;
}

}  // namespace veltane::net
