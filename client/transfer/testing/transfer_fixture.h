// A temporary server root and local folder, a server on them, and a client logged on
// with a recording observer. Test-only code.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/transfer/ftp_client.h"
#include "client/transfer/testing/ftp_test_peers.h"

namespace nsFTP::testing {

namespace fs = std::filesystem;

// The virtual user pure-ftpd runs a session as; the served files must be its own.
inline constexpr uid_t kServedUid = 65534;

inline const CRepresentation kImage(CRepresentation::tImage);

enum class EServer { kPyftpdlib, kPureFtpd };

// A temporary folder with the server's root, a local folder and the server's work files.
class CTransferFixture {
 public:
  CTransferFixture() {
    fs::create_directories(Root());
    fs::create_directories(Local());
    fs::create_directories(Work());
  }
  fs::path Root() const { return m_temp.Path() / "root"; }
  fs::path Local() const { return m_temp.Path() / "local"; }
  fs::path Work() const { return m_temp.Path() / "work"; }

  // A file on the server, owned by the served user.
  void Seed(const std::string& name, const std::string& bytes) {
    fs::path p = Root() / name;
    fs::create_directories(p.parent_path());
    WriteFileBytes(p, bytes);
    // Ownership only matters to servers that drop privileges; the others serve it anyway.
    (void)::chown(p.c_str(), kServedUid, kServedUid);
    (void)::chown(p.parent_path().c_str(), kServedUid, kServedUid);
  }
  std::string Remote(const std::string& name) const { return ReadFileBytes(Root() / name); }
  bool RemoteExists(const std::string& name) const { return fs::exists(Root() / name); }
  std::string LocalPath(const std::string& name) const { return (Local() / name).string(); }

  // Starts the server and logs the client on; false (with `why`) when the server is not here.
  bool Start(EServer server, std::string& why, const std::vector<std::string>& faults = {}) {
    if (server == EServer::kPyftpdlib)
      m_peer = StartPyftpdlib(Root(), Work(), faults);
    else
      m_peer = StartPureFtpd(Root(), Work(), why);
    if (!m_peer) {
      if (why.empty())
        why = "the FTP server did not start";
      return false;
    }
    m_client.AttachObserver(&m_observer);
    m_client.SetReplyTimeout(m_uiReplyTimeout);
    m_client.SetResumeMode(false);
    return m_client.Login(m_peer->Logon());
  }

  unsigned m_uiReplyTimeout = 5;  // seconds
  CTempFolder m_temp;
  std::optional<CFtpPeer> m_peer;
  CRecordingObserver m_observer;
  CFTPClient m_client;  // after the peer and observer: logs out before they go
};

}  // namespace nsFTP::testing
