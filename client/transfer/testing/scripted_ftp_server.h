// A scripted FTP control-connection peer on loopback, for byte-exact reply cases: it
// sends a greeting, then answers each command line with the next step's reply, sent
// in the given pieces with a pause between them (so that a line can arrive split).
// It records every command it received. Runs on its own thread; test-only code.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/transfer/ftp_types.h"
#include "client/transfer/testing/loopback_listener.h"
#include "platform/mutex.h"

namespace nsFTP::testing {

// Pause between two pieces of one reply, long enough for them to arrive apart.
inline constexpr int kReplyPiecePauseMs = 30;
// The server gives up on a silent client after this long.
inline constexpr int kScriptIdleTimeoutMs = 10000;

struct CScriptStep {
  std::vector<std::string> pieces;  // raw bytes, CR LF included; empty: say nothing
  bool closeAfter = false;          // close the connection after this step
};

class CScriptedFtpServer {
 public:
  // `greeting` pieces go out on connect; `steps` answer the commands in order. When the
  // steps run out, each further command gets "500 No more script.". Pieces of one reply
  // go out `piecePauseMs` apart.
  CScriptedFtpServer(std::vector<std::string> greeting, std::vector<CScriptStep> steps,
                     int piecePauseMs = kReplyPiecePauseMs);
  ~CScriptedFtpServer();
  CScriptedFtpServer(const CScriptedFtpServer&) = delete;
  CScriptedFtpServer& operator=(const CScriptedFtpServer&) = delete;

  std::uint16_t Port() const { return m_listener.Port(); }
  // The command lines received so far, without CR LF (raw bytes).
  std::vector<std::string> Received();

 private:
  void Serve();
  // False when the client went or the server is stopping.
  bool SendPieces(int fd, const std::vector<std::string>& pieces);

  CLoopbackListener m_listener;
  std::vector<std::string> m_greeting;
  std::vector<CScriptStep> m_steps;
  int m_piecePauseMs;
  platform::Mutex m_mutex;
  std::vector<std::string> m_received ATELION_GUARDED_BY(m_mutex);
  std::atomic<bool> m_stop{false};
  std::thread m_thread;  // last: starts once everything else is set
};

// A one-line reply step.
CScriptStep Reply(const std::string& line);

// Logon data for `server`: user "u", password "p", account "a".
CLogonData LogonTo(const CScriptedFtpServer& server);

// The replies of the shortest logon (USER, PASS, CWD /), then `more`.
std::vector<CScriptStep> LoggedOn(std::vector<CScriptStep> more);

}  // namespace nsFTP::testing
