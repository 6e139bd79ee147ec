// A passive-mode data peer for the scripted control-connection server: it listens on
// loopback, takes one data connection and sends what its plan says (all at once, in
// paced pieces, or the same bytes again and again until the client goes), then closes.
// Runs on its own thread; test-only code.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "client/transfer/testing/loopback_listener.h"

namespace nsFTP::testing {

struct CDataPlan {
  std::string bytes;      // what to send
  size_t pieceBytes = 0;  // 0: everything in one go; else pieces of this size...
  int pauseMs = 0;        // ...with this pause before each piece after the first
  bool endless = false;   // send `bytes` again and again until the client closes
};

class CScriptedDataPeer {
 public:
  explicit CScriptedDataPeer(CDataPlan plan);
  ~CScriptedDataPeer();
  CScriptedDataPeer(const CScriptedDataPeer&) = delete;
  CScriptedDataPeer& operator=(const CScriptedDataPeer&) = delete;

  // The reply to PASV that points the client at this peer.
  std::string PassiveReply() const;
  // Bytes the client has taken so far.
  std::int64_t BytesSent() const { return m_sent; }

 private:
  void Serve();
  // Sends `bytes` whole; false when the client went or the peer is stopping.
  bool SendAll(int fd, const char* bytes, size_t size);

  CDataPlan m_plan;
  CLoopbackListener m_listener;
  std::atomic<std::int64_t> m_sent{0};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;  // last: starts once everything else is set
};

}  // namespace nsFTP::testing
