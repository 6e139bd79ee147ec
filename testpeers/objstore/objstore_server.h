// Test fixture: the loopback object-storage server (objstore_server.py) in a child
// process with its own temporary storage folder.
//
// The constructor starts the server and waits for its port; the destructor ends it by
// its process id and removes the folder, also when the test fails. The child is also
// ended when the test process dies. Thread: the test's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/fs/test_folder.h"
#include "testkit/child_process.h"

namespace testpeers::objstore {

// How long the server may take to announce its port.
inline constexpr int kStartTimeoutMs = 10'000;
// How long it may take to end after SIGTERM before it is killed.
inline constexpr int kStopTimeoutMs = 3'000;

struct ServerOptions {
  std::string key_id = "LTAItestkeyid0001";
  std::string secret = "test-secret-0001";
  int fail_part = 0;                        // answer 500 to uploads of this part number
  int delay_ms = 0;                         // wait before each reply
  std::int64_t min_part_size = 100 * 1024;  // smallest part but the last
  int expiry_offset_s = 0;  // signed addresses are checked as if it were this much later
  int body_pause_ms = 0;    // an object's body comes in 16 KiB pieces with this pause after each
  int read_pause_ms = 0;    // a request's body is read in 16 KiB pieces with this pause after each
  // A store that lies.
  int list_omit_part = 0;            // part listings leave this part out
  bool list_says_truncated = false;  // part listings say IsTruncated, whatever follows
  bool complete_error = false;       // a completion is answered 200 with an <Error> document
  // No part upload is answered before this file exists; empty: none waits.
  std::string hold_parts_until;
};

class ObjstoreServer {
 public:
  explicit ObjstoreServer(const ServerOptions& options = {});
  ~ObjstoreServer();
  ObjstoreServer(const ObjstoreServer&) = delete;
  ObjstoreServer& operator=(const ObjstoreServer&) = delete;

  // False when the server did not start; error() says why.
  bool started() const { return port_ != 0; }
  const std::string& error() const { return error_; }

  int port() const { return port_; }
  // "127.0.0.1:<port>": an IP endpoint, so buckets are addressed in the path.
  std::string ip_endpoint() const;
  // "localhost:<port>": a host name, so buckets are sub-domains ("bucket.localhost").
  std::string host_endpoint() const;

  const std::filesystem::path& root() const { return root_; }
  // Where a completed object is stored.
  std::filesystem::path object_path(const std::string& bucket, const std::string& key) const;
  // Multipart uploads started and not completed.
  int unfinished_upload_count() const;

 private:
  platform::fs::ScratchFolder folder_{"objstore"};
  std::filesystem::path root_;
  std::optional<testkit::ChildProcess> process_;
  int port_ = 0;
  std::string error_;
};

}  // namespace testpeers::objstore
