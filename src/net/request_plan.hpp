// The request plan of one run: every GET of the run on one TransferDriver, each URL asked at most once
// (a memo per URL shared by every caller), and requests started ahead of the code that consumes their
// answers (prefetch), so that independent requests are in flight together.
//
// The contract:
// - One plan per run, made on the thread that does the run's work, the only thread that uses it. While
//   it lives, the fetches of net/http.hpp on that thread go through it, and so do ParallelDownloads.
//   Plans on different threads are independent: each thread has its own connection pool (Client).
// - The code keeps its sequential order and consumes answers in it (get), whatever order they arrive
//   in. A failed request's error is thrown to the caller that asks for its answer, and only then; so
//   when several requests fail, the error reported is the first that the sequential order meets, and a
//   failure that no caller asks for is never reported.
// - prefetch only starts a request into the memo; it writes nothing. Files are written by the
//   sequential code alone, when it gets there. Only the fetches into memory (get_bytes, get_text,
//   get_json...) take their answer from the memo: a download to a file makes its own request, so a URL
//   that will be downloaded to a file is not one to prefetch.
// - An answer is kept for the URL and the body limit it was asked with: a caller with another limit
//   asks again, so every caller's limit holds as it would alone.
// - The end of the plan cancels every request still running (a request made only to save time that is
//   not needed after all, say after an earlier failure) and forgets every answer: nothing is kept
//   between runs.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/transfer.hpp"
#include "net/transfer_driver.hpp"

namespace veltane::net {

class RequestPlan {
 public:
  struct Answer {
    std::string body;
    std::optional<std::string> content_type;
  };
  // Runs once a prefetched request has succeeded, on the run's thread, to start what its answer names
  // (prefetch again). Whatever it throws is dropped: the code that consumes the answer meets any
  // problem in its own order.
  using Then = std::function<void(const Answer& answer)>;
  // Runs, like Then, once a prefetched request's answer is a 404: to start what is read in its place.
  using IfAbsent = std::function<void()>;

  // Becomes this thread's plan (the previous one, if any, comes back when this one ends).
  RequestPlan();
  ~RequestPlan();
  RequestPlan(const RequestPlan&) = delete;
  RequestPlan& operator=(const RequestPlan&) = delete;

  // This thread's plan, or nullptr.
  static RequestPlan* current() noexcept;

  // Starts a GET of `url` unless the run has already asked for it; returns at once. `then` runs when
  // the answer has arrived (at once when it already had), if it is a success.
  void prefetch(const std::string& url, BodyLimit limit, Then then = {});
  // As prefetch; `if_absent` runs when the answer is a 404 (at once when it already was).
  void prefetch_if_absent(const std::string& url, BodyLimit limit, IfAbsent if_absent);
  // The answer for `url`: started now unless it already was, waited for while every other transfer of
  // the run advances too. Throws the request's error (the same one to every caller).
  const Answer& get(const std::string& url, BodyLimit limit);
  // As get, but a 404 answer gives nullptr.
  const Answer* get_if_present(const std::string& url, BodyLimit limit);
  // As get and get_if_present, for the answer's last use in the run: the body is moved out and the plan
  // forgets the URL (a later caller would ask again), so that a long document or thousands of small
  // answers (checksum files beside library jars) are not kept to the end of the run. No reference that
  // get gave for this answer may still be in use.
  Answer take(const std::string& url, BodyLimit limit);
  std::optional<Answer> take_if_present(const std::string& url, BodyLimit limit);

  // The driver every transfer of the run goes through.
  TransferDriver& driver() noexcept { return driver_; }

 private:
  struct Entry {
    std::unique_ptr<Transfer> transfer;  // while running
    Answer answer;
    std::exception_ptr error;
    CURLcode result = CURLE_OK;
    long status = 0;
    bool done = false;
    std::vector<Then> then;
    std::vector<IfAbsent> if_absent;
  };

  Entry& start(const std::string& url, BodyLimit limit);
  Entry& wait(const std::string& url, BodyLimit limit);
  std::optional<Answer> take_answer(const std::string& url, BodyLimit limit, bool absent_allowed);

  // Declared before the driver, so the driver (which cancels what still runs) goes first.
  std::unordered_map<std::string, std::unique_ptr<Entry>> memo_;
  TransferDriver driver_;
  RequestPlan* previous_;
};

// Starts a GET of `url` ahead of need when this thread has a plan; nothing otherwise.
void prefetch(const std::string& url, BodyLimit limit, RequestPlan::Then then = {});

// As prefetch, with what to start when the answer is a 404; nothing without a plan.
void prefetch_if_absent(const std::string& url, BodyLimit limit, RequestPlan::IfAbsent if_absent);

// Runs one easy handle to its end: on the plan's driver when this thread has a plan (the run's other
// transfers advance meanwhile), else alone (perform_alone).
CURLcode perform_in_run(CURL* easy);

}  // namespace veltane::net
