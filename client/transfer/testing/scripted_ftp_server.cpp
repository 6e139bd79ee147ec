/*
 * Plays an FTP control connection from a script on its own thread: it accepts one client, sends
 * the greeting, then answers each command line with the next step. Steps are taken by order alone,
 * whatever the command says, so a test has to list them as its client will ask. The commands are
 * kept under m_mutex for Received, which the test may call while the thread runs.
 */
#include "client/transfer/testing/scripted_ftp_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace nsFTP::testing {
namespace {

constexpr int kPollSliceMs = 50;

bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// One piece with its line end, after which the connection stays open.
CScriptStep Reply(const std::string& line) {
  return CScriptStep{{line + "\r\n"}, false};
}

CLogonData LogonTo(const CScriptedFtpServer& server) {
  CLogonData d;
  d.m_strHostname = "127.0.0.1";
  d.m_ushHostport = server.Port();
  d.m_strUsername = "u";
  d.m_strPassword = "p";
  d.m_strAccount = "a";
  return d;
}

// The three replies answer the first three commands, so the first step of `more` answers the
// fourth.
std::vector<CScriptStep> LoggedOn(std::vector<CScriptStep> more) {
  std::vector<CScriptStep> steps = {Reply("331 Password required."), Reply("230 Logged on."),
                                    Reply("250 CWD ok.")};
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

CScriptedFtpServer::CScriptedFtpServer(std::vector<std::string> greeting,
                                       std::vector<CScriptStep> steps, int piecePauseMs)
    : m_greeting(std::move(greeting)), m_steps(std::move(steps)), m_piecePauseMs(piecePauseMs) {
  m_thread = std::thread([this] { Serve(); });
}

CScriptedFtpServer::~CScriptedFtpServer() {
  m_stop = true;
  m_thread.join();
}

std::vector<std::string> CScriptedFtpServer::Received() {
  platform::MutexLock lock(m_mutex);
  return m_received;
}

// The pause falls only between pieces, so a reply cut in two reaches the client as separate reads
// if the pause is long enough. False means that the client went or the server is stopping.
bool CScriptedFtpServer::SendPieces(int fd, const std::vector<std::string>& pieces) {
  for (size_t i = 0; i < pieces.size(); ++i) {
    for (int slept = 0; i > 0 && !m_stop && slept < m_piecePauseMs; slept += kPollSliceMs)
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::min(kPollSliceMs, m_piecePauseMs - slept)));
    if (m_stop || !SendAll(fd, pieces[i]))
      return false;
  }
  return true;
}

void CScriptedFtpServer::Serve() {
  int fd = m_listener.Accept(m_stop, kScriptIdleTimeoutMs);
  if (fd < 0)
    return;
  if (!SendPieces(fd, m_greeting)) {
    ::close(fd);
    return;
  }
  // Holds what came after the last line end: "USER u\r\nPA" gives one command and leaves "PA" for
  // the next read.
  std::string pending;
  size_t step = 0;
  int idle = 0;
  while (!m_stop && idle < kScriptIdleTimeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollSliceMs) <= 0) {
      idle += kPollSliceMs;
      continue;
    }
    idle = 0;
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
      break;
    pending.append(buffer, static_cast<size_t>(n));
    bool closed = false;
    for (size_t lf; !closed && (lf = pending.find("\r\n")) != std::string::npos;) {
      {
        platform::MutexLock lock(m_mutex);
        // Recorded before the reply goes out, so a test that has seen the reply finds the command
        // in Received. The lock is released before sending, so the pauses between pieces do not
        // hold up a reader.
        m_received.push_back(pending.substr(0, lf));
      }
      pending.erase(0, lf + 2);
      if (step < m_steps.size()) {
        const CScriptStep& s = m_steps[step++];
        // Closing also ends the loop over the lines: commands already received behind this one are
        // neither recorded nor answered.
        closed = !SendPieces(fd, s.pieces) || s.closeAfter;
      } else {
        // Commands past the end of the script still get an answer, so the client fails on a reply
        // instead of waiting for its timeout.
        SendAll(fd, "500 No more script.\r\n");
      }
    }
    if (closed)
      break;
  }
  ::close(fd);
}

}  // namespace nsFTP::testing
