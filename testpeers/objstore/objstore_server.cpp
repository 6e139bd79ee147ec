/*
 * Starts the Python object-storage server as a child process on a temporary folder and learns its
 * port from the first line it prints. The constructor does all the work and reports trouble
 * through error_: each early return leaves port_ at 0, which started() reads as failure. The
 * endpoints are built from that port, while object_path() and unfinished_upload_count() look
 * straight into the server's folder on disk without asking the server.
 */
#include "testpeers/objstore/objstore_server.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace testpeers::objstore {

ObjstoreServer::ObjstoreServer(const ServerOptions& options) : root_(folder_.path()) {
  if (root_.empty()) {
    error_ = "cannot make a temporary folder";
    return;
  }
  // The numeric options are passed even at their defaults; the switches further down are added
  // only when set. Key id and secret travel as one argument joined by a colon.
  std::vector<std::string> args = {OBJSTORE_SERVER_SCRIPT,
                                   "--root",
                                   root_.string(),
                                   "--key",
                                   options.key_id + ":" + options.secret,
                                   "--fail-part",
                                   std::to_string(options.fail_part),
                                   "--delay-ms",
                                   std::to_string(options.delay_ms),
                                   "--min-part-size",
                                   std::to_string(options.min_part_size),
                                   "--expiry-offset-s",
                                   std::to_string(options.expiry_offset_s),
                                   "--body-pause-ms",
                                   std::to_string(options.body_pause_ms),
                                   "--read-pause-ms",
                                   std::to_string(options.read_pause_ms),
                                   "--list-omit-part",
                                   std::to_string(options.list_omit_part)};
  if (options.list_says_truncated)
    args.push_back("--list-says-truncated");
  if (options.complete_error)
    args.push_back("--complete-error");
  if (!options.hold_parts_until.empty()) {
    args.push_back("--hold-parts-until");
    args.push_back(options.hold_parts_until);
  }
  // The server ends with SIGTERM (then SIGKILL) and dies with the thread that started it,
  // so it never outlives a test process that crashes.
  testkit::ChildOptions child_options;
  // The port is read from the child's standard output, so that has to be a pipe.
  child_options.pipe_output = true;
  child_options.end = testkit::ChildEnd::kTerminate;
  child_options.exit_grace = std::chrono::milliseconds(kStopTimeoutMs);
  child_options.end_with_starter = true;
  auto started = testkit::ChildProcess::Start("/usr/bin/python3", args, child_options);
  if (!started.ok()) {
    error_ = "cannot start the server: " + started.error().message;
    return;
  }
  // The child is stored in process_ before its first line is read, so the destructor still ends it
  // when one of the checks below returns early.
  process_.emplace(std::move(started).value());
  // Its first line is "PORT <n>".
  auto line = process_->ReadLine(std::chrono::milliseconds(kStartTimeoutMs));
  if (!line.ok()) {
    error_ = "the server did not announce its port: " + line.error().message;
    return;
  }
  if (!line.value().starts_with("PORT ")) {
    error_ = "unexpected first line from the server: " + line.value();
    return;
  }
  // Skips the five characters of "PORT ": "PORT 40123" gives 40123. Text that is no number gives
  // 0, which counts as not started.
  port_ = std::atoi(line.value().c_str() + 5);
}

ObjstoreServer::~ObjstoreServer() {
  process_.reset();  // the server goes before its folder
}

std::string ObjstoreServer::ip_endpoint() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::string ObjstoreServer::host_endpoint() const {
  return "localhost:" + std::to_string(port_);
}

std::filesystem::path ObjstoreServer::object_path(const std::string& bucket,
                                                  const std::string& key) const {
  // Slashes in the key become folders: bucket "b" and key "x/y.bin" give root/b/x/y.bin. The key
  // must not start with "/", because joining an absolute path would drop the root and the bucket.
  return root_ / bucket / key;
}

int ObjstoreServer::unfinished_upload_count() const {
  int count = 0;
  // With an error code the iterator does not throw when it cannot open the folder; it is then at
  // its end at once and the count is 0.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root_ / ".uploads", ec)) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace testpeers::objstore
