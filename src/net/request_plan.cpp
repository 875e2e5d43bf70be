// RequestPlan: the memo of a run's answers over one TransferDriver.
#include "net/request_plan.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "runtime/interrupt.hpp"

namespace veltane::net {
namespace {

thread_local RequestPlan* current_plan = nullptr;

std::string memo_key(const std::string& url, BodyLimit limit) {
  return fmt::format("{}\n{}\n{}\n{}\n{}", url, limit.bytes, limit.kind, limit.published, limit.compressed);
}

// Runs what an answer starts (a Then or an IfAbsent); whatever it throws, only a head start is lost.
template <class Hint, class... Arguments>
void run_hint(const Hint& hint, const Arguments&... arguments) noexcept {
  try {
    hint(arguments...);
  } catch (...) {
  }
}

// A 404: what the callers that allow it take as "not published".
bool is_absent(CURLcode result, long status) {
  return result == CURLE_OK && status == 404;
}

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

RequestPlan::Entry& RequestPlan::start(const std::string& url, BodyLimit limit) {
  auto [slot, inserted] = memo_.try_emplace(memo_key(url, limit));
  if (!inserted) return *slot->second;
  slot->second = std::make_unique<Entry>();
  Entry* entry = slot->second.get();
  try {
    entry->transfer = std::make_unique<Transfer>(url, limit, [entry](std::string_view piece) {
      // Reserved once for the most the body can hold: it never grows by copying.
      std::string& body = entry->answer.body;
      if (body.capacity() < entry->transfer->size_bound()) body.reserve(entry->transfer->size_bound());
      body.append(piece);
    });
    driver_.add(
        entry->transfer->handle(),
        [entry](CURLcode result) noexcept {
          entry->result = result;
          try {
            entry->status = entry->transfer->status();
            entry->transfer->complete(result);
            entry->answer.content_type = entry->transfer->content_type();
          } catch (...) {
            entry->error = std::current_exception();
            entry->answer.body = std::string();
          }
          entry->transfer.reset();
          entry->done = true;
          std::vector<Then> then = std::move(entry->then);
          std::vector<IfAbsent> if_absent = std::move(entry->if_absent);
          if (!entry->error) {
            for (const Then& next : then) run_hint(next, entry->answer);
          } else if (is_absent(entry->result, entry->status)) {
            for (const IfAbsent& next : if_absent) run_hint(next);
          }
        },
        TransferDriver::Expected::small_answer);
  } catch (...) {
    // A request that cannot even start (an invalid setting) fails like one that was sent: for whoever
    // asks for its answer.
    entry->error = std::current_exception();
    entry->transfer.reset();
    entry->done = true;
  }
  return *entry;
}

void RequestPlan::prefetch(const std::string& url, BodyLimit limit, Then then) {
  Entry& entry = start(url, limit);
  if (!then) return;
  if (!entry.done) {
    entry.then.push_back(std::move(then));
  } else if (!entry.error) {
    run_hint(then, entry.answer);
  }
}

void RequestPlan::prefetch_if_absent(const std::string& url, BodyLimit limit, IfAbsent if_absent) {
  Entry& entry = start(url, limit);
  if (!entry.done) {
    entry.if_absent.push_back(std::move(if_absent));
  } else if (is_absent(entry.result, entry.status)) {
    run_hint(if_absent);
  }
}

RequestPlan::Entry& RequestPlan::wait(const std::string& url, BodyLimit limit) {
  Entry& entry = start(url, limit);
  while (!entry.done) driver_.drive();
  return entry;
}

const RequestPlan::Answer& RequestPlan::get(const std::string& url, BodyLimit limit) {
  Entry& entry = wait(url, limit);
  if (entry.error) std::rethrow_exception(entry.error);
  return entry.answer;
}

const RequestPlan::Answer* RequestPlan::get_if_present(const std::string& url, BodyLimit limit) {
  Entry& entry = wait(url, limit);
  runtime::interrupt::check();
  if (is_absent(entry.result, entry.status)) return nullptr;
  if (entry.error) std::rethrow_exception(entry.error);
  return &entry.answer;
}

std::optional<RequestPlan::Answer> RequestPlan::take_answer(const std::string& url, BodyLimit limit,
                                                            bool absent_allowed) {
  Entry& entry = wait(url, limit);
  runtime::interrupt::check();
  // Forgotten whatever the outcome: an error is thrown to this caller, the last one.
  const auto forget = [this, &url, limit] { memo_.erase(memo_key(url, limit)); };
  if (absent_allowed && is_absent(entry.result, entry.status)) {
    forget();
    return std::nullopt;
  }
  if (entry.error) {
    std::exception_ptr error = entry.error;
    forget();
    std::rethrow_exception(error);
  }
  Answer answer = std::move(entry.answer);
  forget();
  return answer;
}

RequestPlan::Answer RequestPlan::take(const std::string& url, BodyLimit limit) {
  return *take_answer(url, limit, false);
}

std::optional<RequestPlan::Answer> RequestPlan::take_if_present(const std::string& url, BodyLimit limit) {
  return take_answer(url, limit, true);
}

void prefetch_if_absent(const std::string& url, BodyLimit limit, RequestPlan::IfAbsent if_absent) {
  if (RequestPlan* plan = RequestPlan::current()) plan->prefetch_if_absent(url, limit, std::move(if_absent));
}

void prefetch(const std::string& url, BodyLimit limit, RequestPlan::Then then) {
  if (RequestPlan* plan = RequestPlan::current()) plan->prefetch(url, limit, std::move(then));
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
