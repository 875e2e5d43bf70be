// The HTTP layer against a real local HTTPS server (tests/support/http_test_server.py) with its own CA.
#include "net/http.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "net/client.hpp"
#include "net/curl_handles.hpp"
#include "net/parallel_downloads.hpp"
#include "net/request_plan.hpp"
#include "net/transfer.hpp"
#include "support/error_of.hpp"
#include "support/scoped_env.hpp"

extern char** environ;

namespace veltane::net {
namespace {

using veltane::testing::error_of;

namespace fs = std::filesystem;
using veltane::testing::ScopedEnv;

constexpr BodyLimit any_size{1u << 30, "test body"};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class Server {
 public:
  Server() {
    char folder_template[] = "/tmp/veltane-http-test.XXXXXX";
    if (::mkdtemp(folder_template) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = folder_template;
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::string script = std::string(VELTANE_TEST_SUPPORT_DIR) + "/http_test_server.py";
    std::string folder = folder_.string();
    std::vector<char*> argv = {const_cast<char*>(VELTANE_TEST_PYTHON), script.data(), folder.data(), nullptr};
    int spawned = posix_spawn(&pid_, VELTANE_TEST_PYTHON, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned != 0) throw std::runtime_error("cannot start the test server");
    std::unique_ptr<FILE, int (*)(FILE*)> output(::fdopen(pipe_fds[0], "r"), &std::fclose);
    char line[64] = {};
    if (std::fgets(line, sizeof line, output.get()) == nullptr || std::sscanf(line, "PORT %d", &port_) != 1) {
      throw std::runtime_error("the test server did not start");
    }
  }
  ~Server() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string url(const std::string& target) const {
    return "https://127.0.0.1:" + std::to_string(port_) + target;
  }
  fs::path ca_file() const { return folder_ / "ca.pem"; }
  int port() const { return port_; }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

class HttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new Server(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    // The machine's own proxy settings must not reroute requests to the local server.
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
          "NO_PROXY", "SSL_CERT_DIR", "VELTANE_STALL_TIMEOUT", "VELTANE_CONNECT_TIMEOUT"}) {
      env_.set(name, std::nullopt);
    }
    env_.set("SSL_CERT_FILE", server_->ca_file().string());
    char folder_template[] = "/tmp/veltane-http-files.XXXXXX";
    ASSERT_NE(::mkdtemp(folder_template), nullptr);
    files_ = folder_template;
  }
  void TearDown() override { fs::remove_all(files_); }

  static std::string url(const std::string& target) { return server_->url(target); }

  // The server's log entries whose target contains `marker` (read outside any run's plan, which would
  // keep its first answer).
  static std::vector<std::pair<std::string, int>> requests_with(const std::string& marker) {
    std::vector<std::pair<std::string, int>> found;
    for (const auto& entry : get_json_document(url("/log"))) {
      const auto target = entry[0].get<std::string>();
      if (target.find(marker) != std::string::npos) found.emplace_back(target, entry[1].get<int>());
    }
    return found;
  }

  static Server* server_;
  ScopedEnv env_;
  fs::path files_;
};

Server* HttpTest::server_ = nullptr;

TEST_F(HttpTest, SequentialRequestsReuseOneConnection) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(get_bytes(url("/bytes?hex=6869&reuse"), any_size), "hi");
  text::Json log = get_json_document(url("/log"));
  std::set<int> connections;
  for (const auto& entry : log) {
    if (entry[0].get<std::string>().find("reuse") != std::string::npos)
      connections.insert(entry[1].get<int>());
  }
  EXPECT_EQ(connections.size(), 1u) << log.dump();
}

TEST_F(HttpTest, RequestsCarryTheClientHeadersOnly) {
  text::Json headers = get_json_document(url("/headers"));
  EXPECT_EQ(headers.value("user-agent", ""), "veltane-installer/0.4.0");
  EXPECT_EQ(headers.value("accept", ""), "*/*");
  // Documents are asked for compressed; anything else (jars, checksum files) as it is.
  EXPECT_EQ(headers.value("accept-encoding", ""), "gzip") << headers.dump();
  EXPECT_FALSE(headers.contains("cookie")) << headers.dump();
  const text::Json plain = text::parse_json_strict(get_bytes(url("/headers?plain"), any_size));
  EXPECT_FALSE(plain.contains("accept-encoding")) << plain.dump();
}

TEST_F(HttpTest, NonSuccessStatusIsAnErrorNamingStatusAndUrl) {
  struct Case {
    const char* target;
    const char* expected_status;
  };
  const Case cases[] = {
      {"/status/404", "HTTP status client error (404 Not Found)"},
      {"/status/500", "HTTP status server error (500 Internal Server Error)"},
      {"/status/599", "HTTP status server error (599)"},
      {"/status/204", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    if (c.expected_status == nullptr) {
      EXPECT_EQ(get_bytes(url(c.target), any_size), "");
      continue;
    }
    EXPECT_EQ(error_of([&] { get_bytes(url(c.target), any_size); }),
              std::string(c.expected_status) + " for url (" + url(c.target) + ")");
    EXPECT_EQ(error_of([&] { get_json_document(url(c.target)); }),
              std::string(c.expected_status) + " for url (" + url(c.target) + ")");
  }
}

TEST_F(HttpTest, RedirectsAreFollowedUpToTen) {
  EXPECT_EQ(get_text(url("/redirect/10")), "arrived");
  std::string error = error_of([&] { get_bytes(url("/redirect/11"), any_size); });
  EXPECT_EQ(error.rfind("error following redirect for url (" + url("/redirect/11") + "): ", 0), 0u) << error;
}

TEST_F(HttpTest, TextIsDecodedByItsCharset) {
  EXPECT_EQ(get_text(url("/bytes?hex=636166e9&type=text/plain;%20charset=ISO-8859-1")), "caf\xC3\xA9");
  EXPECT_EQ(get_text(url("/bytes?hex=61ff62")),
            "a\xEF\xBF\xBD"
            "b");
}

struct Versioned {
  std::string version;
  static Versioned from_json(const text::Json& json) {
    return {text::required<std::string>(json, "version")};
  }
};

TEST_F(HttpTest, JsonIsDecodedStrictlyWithHttpDiagnostics) {
  // {"version":"1","extra":[1]}
  auto ok = get_json<std::vector<Versioned>>(
      url("/bytes?hex=5b7b2276657273696f6e223a2231222c226578747261223a5b315d7d5d"));
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_EQ(ok[0].version, "1");

  const std::string missing = url("/bytes?hex=7b2276223a317d");  // {"v":1}
  EXPECT_EQ(error_of([&] { get_json<Versioned>(missing); }),
            "error decoding response body for url (" + missing + "): missing field `version`");

  const std::string malformed = url("/bytes?hex=7b0a2276223a7d");  // {\n"v":}
  std::string error = error_of([&] { get_json_document(malformed); });
  EXPECT_EQ(
      error.rfind("error decoding response body for url (" + malformed + "): parse error at line 2, column 5",
                  0),
      0u)
      << error;

  const std::string twice = url("/bytes?hex=7b2261223a312c2261223a327d");  // {"a":1,"a":2}
  EXPECT_EQ(error_of([&] { get_json_document(twice); }),
            "error decoding response body for url (" + twice + "): duplicate field `a`");
}

TEST_F(HttpTest, DownloadReplacesTheFileAndCreatesFolders) {
  fs::path destination = files_ / "a" / "b" / "lib.jar";
  download_file(url("/bytes?hex=6e6577"), destination, any_size);
  EXPECT_EQ(read_file(destination), "new");
  write_file(destination, "a much longer old content");
  download_file(url("/big/300000"), destination, any_size);
  std::string body = read_file(destination);
  ASSERT_EQ(body.size(), 300000u);
  EXPECT_EQ(static_cast<unsigned char>(body[299999]), 299999 % 256);
  download_file(url("/bytes?hex="), destination, any_size);
  EXPECT_EQ(read_file(destination), "");
  EXPECT_EQ(names_in(destination.parent_path()), std::set<std::string>{"lib.jar"});
}

TEST_F(HttpTest, FailedDownloadLeavesTheOldFileAndNoTemporaryFile) {
  fs::path destination = files_ / "lib.jar";
  write_file(destination, "old");
  for (const char* target : {"/drop/100000", "/status/404", "/redirect/11"}) {
    SCOPED_TRACE(target);
    EXPECT_NE(error_of([&] { download_file(url(target), destination, any_size); }), "<no error>");
    EXPECT_EQ(read_file(destination), "old");
    EXPECT_EQ(names_in(files_), std::set<std::string>{"lib.jar"});
  }
  // A failed request creates no folders either.
  EXPECT_NE(error_of([&] { download_file(url("/status/404"), files_ / "new" / "lib.jar", any_size); }),
            "<no error>");
  EXPECT_FALSE(fs::exists(files_ / "new"));
}

// A body over its limit is refused, whether the limit is a cap of ours or a size the service published;
// a download over it leaves the old file and no temporary file.
TEST_F(HttpTest, ABodyOverItsLimitIsCutOff) {
  const std::string big = url("/big/5000");
  EXPECT_EQ(get_bytes(big, BodyLimit{5000, "test body"}).size(), 5000u);
  EXPECT_EQ(
      error_of([&] {
        get_bytes(big, BodyLimit{4999, "test body"});
      }),
      "The test body at " + big +
          " is larger than 4999 bytes, the most the installer accepts for one; the download was stopped.");
  const fs::path destination = files_ / "lib.jar";
  write_file(destination, "old");
  EXPECT_EQ(error_of([&] { download_file(big, destination, published_size(4000, "library jar")); }),
            "The library jar at " + big +
                " is larger than its published size of 4000 bytes; the download was "
                "stopped.");
  EXPECT_EQ(read_file(destination), "old");
  EXPECT_EQ(names_in(files_), std::set<std::string>{"lib.jar"});
}

TEST_F(HttpTest, AMissingFileIsNoErrorWhereItMayBeAbsent) {
  EXPECT_EQ(get_bytes_if_present(url("/status/404"), any_size), std::nullopt);
  EXPECT_EQ(get_bytes_if_present(url("/bytes?hex=6869"), any_size), "hi");
  EXPECT_EQ(error_of([&] { get_bytes_if_present(url("/status/500"), any_size); }),
            "HTTP status server error (500 Internal Server Error) for url (" + url("/status/500") + ")");
}

TEST_F(HttpTest, DropMidBodyIsATransferError) {
  std::string error = error_of([&] { get_bytes(url("/drop/1000"), any_size); });
  EXPECT_EQ(error.rfind("error reading response body for url (" + url("/drop/1000") + "): ", 0), 0u) << error;
}

TEST_F(HttpTest, DownloadOntoAFolderFailsWithTheOsErrorAndKeepsTheFolder) {
  fs::create_directories(files_ / "taken" / "inside");
  EXPECT_EQ(error_of([&] { download_file(url("/bytes?hex=6869"), files_ / "taken", any_size); }),
            (files_ / "taken").string() + ": Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(files_ / "taken" / "inside"));
  EXPECT_EQ(names_in(files_), std::set<std::string>{"taken"});
}

TEST_F(HttpTest, ParallelDownloadsIntoOneNewFolderAllSucceed) {
  std::vector<std::thread> threads;
  std::vector<std::string> errors(4);
  for (std::size_t i = 0; i < errors.size(); ++i) {
    threads.emplace_back([&, i] {
      errors[i] = error_of([&] {
        download_file(url("/big/" + std::to_string(1000 + i)), files_ / "libs" / std::to_string(i), any_size);
      });
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < errors.size(); ++i) {
    EXPECT_EQ(errors[i], "<no error>");
    EXPECT_EQ(fs::file_size(files_ / "libs" / std::to_string(i)), 1000 + i);
  }
}

// How parallel downloads are meant to be run: one multi handle, results in completion order.
TEST_F(HttpTest, DownloadsShareOneMultiHandle) {
  std::vector<std::unique_ptr<FileDownload>> downloads;
  for (const char* target : {"/big/5000", "/status/404", "/bytes?hex=6f6b"}) {
    downloads.push_back(
        std::make_unique<FileDownload>(url(target), files_ / fs::path(target).filename(), any_size));
  }
  std::map<std::string, std::string> outcomes;
  {
    MultiHandle multi;
    for (auto& download : downloads) multi.add(download->handle());
    while (!multi.empty()) {
      multi.perform();
      while (auto done = multi.next_done()) {
        multi.remove(done->first);
        for (auto& download : downloads) {
          if (download->handle() != done->first) continue;
          outcomes[download->destination().filename().string()] =
              error_of([&] { download->complete(done->second); });
        }
      }
      if (!multi.empty()) multi.poll(1000);
    }
  }
  EXPECT_EQ(outcomes["5000"], "<no error>");
  EXPECT_EQ(outcomes["404"], "HTTP status client error (404 Not Found) for url (" + url("/status/404") + ")");
  EXPECT_EQ(outcomes["bytes?hex=6f6b"], "<no error>");
  EXPECT_EQ(fs::file_size(files_ / "5000"), 5000u);
  EXPECT_EQ(names_in(files_), (std::set<std::string>{"5000", "bytes?hex=6f6b"}));
}

TEST_F(HttpTest, StalledResponseFailsAfterTheStallLimit) {
  env_.set("VELTANE_STALL_TIMEOUT", "1");
  std::string error = error_of([&] { get_bytes(url("/stall"), any_size); });
  EXPECT_EQ(error.rfind("error reading response body for url (" + url("/stall") +
                            "): Timeout was reached: Operation too slow",
                        0),
            0u)
      << error;
}

TEST_F(HttpTest, InvalidTimeoutSettingFailsTheRequest) {
  env_.set("VELTANE_CONNECT_TIMEOUT", "soon");
  EXPECT_NE(error_of([&] { get_bytes(url("/bytes?hex=6869"), any_size); }).find("VELTANE_CONNECT_TIMEOUT"),
            std::string::npos);
}

TEST_F(HttpTest, CertificatesAreVerified) {
  env_.set("SSL_CERT_FILE", std::nullopt);
  std::string error = error_of([&] { get_bytes(url("/bytes?hex=6869&untrusted"), any_size); });
  EXPECT_EQ(error.rfind("error sending request for url (" + url("/bytes?hex=6869&untrusted") + "): ", 0), 0u)
      << error;
  EXPECT_NE(error.find("the certificate of 127.0.0.1 is not trusted"), std::string::npos) << error;
  EXPECT_NE(error.find("SSL_CERT_FILE"), std::string::npos) << error;

  // Trusting the CA is not enough when the name does not match the certificate.
  env_.set("SSL_CERT_FILE", server_->ca_file().string());
  // The server's own address, by a name its certificate does not carry (IPv4 mapped into IPv6).
  const std::string other_name =
      "https://[::ffff:127.0.0.1]:" + std::to_string(server_->port()) + "/bytes?hex=6869";
  error = error_of([&] { get_bytes(other_name, any_size); });
  EXPECT_EQ(error.rfind("error sending request for url (" + other_name +
                            "): the certificate of [::ffff:127.0.0.1] is not "
                            "trusted (",
                        0),
            0u)
      << error;
  // A CA would not help there.
  EXPECT_EQ(error.find("SSL_CERT_FILE"), std::string::npos) << error;
}

TEST_F(HttpTest, RefusedConnectionNamesTheUrlHostAndCauseOnce) {
  EXPECT_EQ(error_of([&] { get_bytes("https://127.0.0.1:1/x", any_size); }),
            "error sending request for url (https://127.0.0.1:1/x): could not connect to 127.0.0.1 port 1: "
            "Connection refused");
}

// The requests to one host wait for its first connection to tell what the host speaks; when that
// connection cannot even be made, every one of them still ends, each with its own error.
TEST_F(HttpTest, RequestsWaitingForAHostThatCannotBeReachedAllFail) {
  RequestPlan plan;
  const std::string refused = "https://127.0.0.1:1/";
  for (const char* path : {"a", "b", "c"}) prefetch(refused + path, any_size);
  for (const char* path : {"c", "a", "b"}) {
    EXPECT_EQ(error_of([&] { get_bytes(refused + path, any_size); }),
              "error sending request for url (" + refused + path +
                  "): could not connect to 127.0.0.1 port 1: Connection refused");
  }
}

TEST_F(HttpTest, UpperCaseHttpProxyIsHonoured) {
  env_.set("HTTP_PROXY", "https://127.0.0.1:" + std::to_string(server_->port()));
  EXPECT_EQ(get_bytes("http://veltane.invalid/bytes?hex=6f6b&proxied", any_size), "ok");
  env_.set("NO_PROXY", "veltane.invalid");
  EXPECT_NE(error_of([&] { get_bytes("http://veltane.invalid/bytes?hex=6f6b&direct", any_size); }),
            "<no error>");
}

TEST_F(HttpTest, LogRecordsRequestsWithoutCredentials) {
  std::ostringstream captured;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(captured);
  spdlog::logger& log = Client::instance().log();
  log.sinks().push_back(sink);
  const auto old_level = log.level();
  log.set_level(spdlog::level::trace);
  env_.set("HTTP_PROXY", "https://user:secret@127.0.0.1:" + std::to_string(server_->port()));
  EXPECT_EQ(get_bytes("http://user:hidden@veltane.invalid/bytes?hex=6f6b&logged", any_size), "ok");
  log.set_level(old_level);
  log.sinks().pop_back();

  const std::string text = captured.str();
  EXPECT_NE(text.find("GET http://user:***@veltane.invalid/bytes?hex=6f6b&logged -> 200, 2 bytes"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Proxy-Authorization: ***"), std::string::npos) << text;
  for (const char* secret : {"secret", "hidden", "dXNlcjpzZWNyZXQ", "dXNlcjpoaWRkZW4"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;
  }
}

// The request plan of a run: each URL asked once, requests in flight together, answers consumed in
// the code's own order. A /barrier/NAME/N request is answered only when N of them are in flight at
// once, so it tells concurrent requests from sequential ones without any timing.

TEST_F(HttpTest, PlanAsksEachUrlOnceForEveryCaller) {
  {
    RequestPlan plan;
    const std::string once = url("/bytes?hex=7b7d&type=application/json&asked-once");
    EXPECT_EQ(get_bytes(once, json_document_limit), "{}");
    EXPECT_EQ(get_text(once), "{}");
    EXPECT_EQ(get_json_document(once), text::Json::object());
    EXPECT_EQ(error_of([&] { get_bytes(url("/status/503?failed-once"), any_size); }),
              "HTTP status server error (503 Service Unavailable) for url (" +
                  url("/status/503?failed-once") + ")");
    // A second caller gets the first's answer, a failure too.
    EXPECT_EQ(error_of([&] { get_bytes(url("/status/503?failed-once"), any_size); }),
              "HTTP status server error (503 Service Unavailable) for url (" +
                  url("/status/503?failed-once") + ")");
  }
  EXPECT_EQ(requests_with("asked-once").size(), 1u);
  EXPECT_EQ(requests_with("failed-once").size(), 1u);
  {
    RequestPlan plan;
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(get_bytes_if_present(url("/status/404?absent-once"), any_size), std::nullopt);
    // An answer is kept for the limit it was asked with: another limit asks again, and holds.
    EXPECT_EQ(get_bytes(url("/big/100?limits"), any_size).size(), 100u);
    EXPECT_NE(error_of([&] {
                get_bytes(url("/big/100?limits"), BodyLimit{10, "small body"});
              }),
              "<no error>");
  }
  EXPECT_EQ(requests_with("absent-once").size(), 1u);
  EXPECT_EQ(requests_with("limits").size(), 2u);
  // Nothing is kept between runs.
  {
    RequestPlan next_run;
    EXPECT_EQ(get_bytes(url("/bytes?hex=7b7d&type=application/json&asked-once"), any_size), "{}");
  }
  EXPECT_EQ(requests_with("asked-once").size(), 2u);
}

TEST_F(HttpTest, PrefetchedRequestsAreInFlightTogether) {
  RequestPlan plan;
  for (const char* part : {"a", "b", "c"})
    prefetch(url(std::string("/barrier/prefetch/3?") + part), any_size);
  // Consumed in another order than started: each waits for its own answer only.
  for (const char* part : {"c", "a", "b"})
    EXPECT_EQ(get_bytes(url(std::string("/barrier/prefetch/3?") + part), any_size), "met");
}

TEST_F(HttpTest, PrefetchThenStartsWhatAnAnswerNames) {
  RequestPlan plan;
  // The first answer names the second request; started from it, that one is in flight with the third.
  prefetch(url("/bytes?hex=2f626172726965722f7468656e2f323f62&names-the-next"), any_size,
           [this](const RequestPlan::Answer& answer) { prefetch(url(answer.body), any_size); });
  EXPECT_EQ(get_bytes(url("/barrier/then/2?a"), any_size), "met");
  EXPECT_EQ(get_bytes(url("/barrier/then/2?b"), any_size), "met");
}

// What is read in place of an absent answer starts when, and only when, that answer is a 404.
TEST_F(HttpTest, PrefetchIfAbsentStartsTheFallbackOnlyForA404) {
  struct Case {
    const char* target;
    bool absent;
  };
  for (const Case& c : {Case{"/status/404?if-absent", true}, Case{"/bytes?hex=6f6b&if-absent", false},
                        Case{"/status/500?if-absent", false}}) {
    RequestPlan plan;
    bool started = false;
    prefetch_if_absent(url(c.target), any_size, [&started] { started = true; });
    if (c.absent) {
      EXPECT_EQ(plan.get_if_present(url(c.target), any_size), nullptr);
    } else {
      try {
        plan.get(url(c.target), any_size);
      } catch (const InstallerError&) {
        // the 500: an error, not an absence
      }
    }
    EXPECT_EQ(started, c.absent) << c.target;
    // Asked once the answer is already in: decided at once.
    bool started_later = false;
    prefetch_if_absent(url(c.target), any_size, [&started_later] { started_later = true; });
    EXPECT_EQ(started_later, c.absent) << c.target;
  }
}

TEST_F(HttpTest, FailuresReachOnlyTheCallerThatAsks) {
  RequestPlan plan;
  prefetch(url("/status/404?first-failure"), any_size);
  prefetch(url("/status/500?second-failure"), any_size);
  prefetch(url("/bytes?hex=6f6b&fine"), any_size);
  // Nobody has asked for the failed answers yet: no error so far.
  EXPECT_EQ(get_bytes(url("/bytes?hex=6f6b&fine"), any_size), "ok");
  // The code's own order decides which failure it meets first, not the order they happened in.
  EXPECT_EQ(error_of([&] { get_bytes(url("/status/500?second-failure"), any_size); }),
            "HTTP status server error (500 Internal Server Error) for url (" +
                url("/status/500?second-failure") + ")");
}

TEST_F(HttpTest, PlanEndCancelsRequestsNobodyAskedFor) {
  {
    RequestPlan plan;
    // The needed answer comes only once the unneeded request is at the server: the plan ends with it in
    // flight.
    prefetch(url("/stall?meet=plan-end&unneeded"), any_size);
    EXPECT_EQ(get_bytes(url("/barrier/plan-end/2?needed"), any_size), "met");
  }  // must not wait for the stalled answer
  EXPECT_EQ(requests_with("unneeded").size(), 1u);
}

// Several downloads fail: the error is the earliest one's in start order, whatever finishes first. The
// first is answered only once the second has arrived (a barrier), so the third fails long before it.
TEST_F(HttpTest, ParallelDownloadsReportTheEarliestFailureInStartOrder) {
  ParallelDownloads downloads;
  downloads.start(url("/barrier/order/2?first"), files_ / "first", BodyLimit{1, "first body"});
  downloads.start(url("/barrier/order/2?second"), files_ / "second", any_size);
  downloads.start(url("/status/500"), files_ / "third", any_size);
  EXPECT_EQ(error_of([&] {
              while (downloads.pending() > 0) downloads.next();
            }),
            "The first body at " + url("/barrier/order/2?first") +
                " is larger than 1 bytes, the most the installer accepts for one; the download "
                "was stopped.");
  EXPECT_FALSE(fs::exists(files_ / "first"));
  EXPECT_FALSE(fs::exists(files_ / "third"));
}

// More downloads than run at once: each is set up when there is room, and every one arrives.
TEST_F(HttpTest, ParallelDownloadsBeyondTheInFlightBoundAllArrive) {
  const std::size_t count = 3 * ParallelDownloads::max_in_flight + 1;
  ParallelDownloads downloads;
  for (std::size_t i = 0; i < count; ++i) {
    downloads.start(url("/big/" + std::to_string(100 + i)), files_ / "many" / std::to_string(i), any_size);
  }
  std::set<std::string> written;
  while (downloads.pending() > 0) written.insert(downloads.next().filename().string());
  EXPECT_EQ(written.size(), count);
  for (std::size_t i = 0; i < count; ++i)
    EXPECT_EQ(fs::file_size(files_ / "many" / std::to_string(i)), 100 + i);
}

// The last caller of an answer takes it: the plan forgets it (a later caller asks again), and a 404 or a
// failure is handed to that caller as get would.
TEST_F(HttpTest, TakenAnswersAreForgotten) {
  {
    RequestPlan plan;
    prefetch(url("/bytes?hex=6f6b&taken"), any_size);
    EXPECT_EQ(take_bytes(url("/bytes?hex=6f6b&taken"), any_size), "ok");
    EXPECT_EQ(take_bytes_if_present(url("/status/404?taken-absent"), any_size), std::nullopt);
    EXPECT_NE(error_of([&] { take_bytes(url("/status/500?taken-failed"), any_size); }), "<no error>");
    EXPECT_EQ(get_bytes(url("/bytes?hex=6f6b&taken"), any_size), "ok");
  }
  EXPECT_EQ(requests_with("6f6b&taken").size(), 2u);
}

// Two runs at once on two threads, each with its own plan: neither waits on the other's connections.
// Each run's requests are answered only once both runs have theirs at the server (barriers), so both
// complete only when the two plans advance independently, whichever thread gets there first.
TEST_F(HttpTest, PlansOnTwoThreadsAreIndependent) {
  const auto run = [](const std::string& name, std::string& result) {
    try {
      RequestPlan plan;
      for (const char* part : {"a", "b"})
        prefetch(url("/barrier/two-plans-" + std::string(part) + "/4?" + name + "1"), any_size);
      for (const char* part : {"a", "b"})
        prefetch(url("/barrier/two-plans-" + std::string(part) + "/4?" + name + "2"), any_size);
      for (const char* part : {"a", "b"}) {
        result += get_bytes(url("/barrier/two-plans-" + std::string(part) + "/4?" + name + "1"), any_size);
        result += get_bytes(url("/barrier/two-plans-" + std::string(part) + "/4?" + name + "2"), any_size);
      }
    } catch (const std::exception& error) {
      result = error.what();
    }
  };
  std::string first;
  std::string second;
  std::thread one(run, "one", std::ref(first));
  std::thread two(run, "two", std::ref(second));
  one.join();
  two.join();
  EXPECT_EQ(first, "metmetmetmet");
  EXPECT_EQ(second, "metmetmetmet");
}

TEST_F(HttpTest, DownloadsAndFetchesOfARunShareItsDriver) {
  RequestPlan plan;
  prefetch(url("/barrier/run/3?prefetched"), any_size);
  {
    ParallelDownloads downloads;
    downloads.start(url("/barrier/run/3?download"), files_ / "download", any_size);
    // The query is answered only while the download and the prefetched request are in flight too.
    EXPECT_EQ(downloads.fetch(url("/barrier/run/3?query"), any_size), "met");
    EXPECT_EQ(downloads.next(), files_ / "download");
  }
  EXPECT_EQ(read_file(files_ / "download"), "met");
  // A lone download of the run advances the run's other transfers while it runs.
  prefetch(url("/barrier/lone/2?prefetched"), any_size);
  download_file(url("/barrier/lone/2?download"), files_ / "lone", any_size);
  EXPECT_EQ(read_file(files_ / "lone"), "met");
  EXPECT_EQ(get_bytes(url("/barrier/lone/2?prefetched"), any_size), "met");
}

}  // namespace
}  // namespace veltane::net
