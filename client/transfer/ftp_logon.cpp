// Logon and logout of CFTPClient: the nine logon arrangements, one table.
#include "client/transfer/ftp_client.h"

namespace nsFTP {
namespace {

// The logon sequences: per firewall type six steps of (command, next position on a 2xx
// reply, next position on a 3xx reply). A next position is the index of the next step's
// command in the row; the first digit of the reply minus 1, added to the position of the
// command, finds the next position.
constexpr int kLoggedOn = -2;
constexpr int kLogonFailed = -1;
constexpr int kFirewallTypes = 9;
constexpr int kLogonRowInts = 18;

constexpr int S(int step) {
  return (step - 1) * 3;  // position of step 1..6
}
// The table's short names stay inside it: a batched build compiles the files of this
// library together.
namespace logon_table {
constexpr int ok = kLoggedOn;
constexpr int no = kLogonFailed;

// clang-format off
constexpr int kLogonSequences[kFirewallTypes][kLogonRowInts] = {
    {0, ok, S(2),   1, ok, S(3),   2, ok, no,     no, no, no,   no, no, no,   no, no, no},
    {3, S(3), S(2), 4, S(3), no,   5, no, S(4),   0, ok, S(5),  1, ok, S(6),  2, ok, no},
    {3, S(3), S(2), 4, S(3), no,   6, ok, S(4),   1, ok, S(5),  2, ok, no,    no, no, no},
    {7, S(2), S(2), 0, ok, S(3),   1, ok, S(4),   2, ok, no,    no, no, no,   no, no, no},
    {3, S(3), S(2), 4, S(3), no,   0, ok, S(4),   1, ok, S(5),  2, ok, no,    no, no, no},
    {6, ok, S(2),   1, ok, S(3),   2, ok, no,     no, no, no,   no, no, no,   no, no, no},
    {8, S(3), S(2), 4, S(3), no,   0, ok, S(4),   1, ok, S(5),  2, ok, no,    no, no, no},
    {9, no, S(2),   1, ok, S(3),   2, ok, no,     no, no, no,   no, no, no,   no, no, no},
    {10, ok, S(2),  11, ok, S(3),  2, ok, no,     no, no, no,   no, no, no,   no, no, no},
};
// clang-format on
}  // namespace logon_table
using logon_table::kLogonSequences;

// The command of a logon step. `isSecret` marks the ones that carry a password.
std::string LogonCommand(int command, const CLogonData& d, const std::string& host,
                         bool& isSecret) {
  isSecret = command == 1 || command == 4 || command == 11;
  switch (command) {
    case 0:
      return "USER " + d.m_strUsername;
    case 1:
      return "PASS " + d.m_strPassword;
    case 2:
      return "ACCT " + d.m_strAccount;
    case 3:
      return "USER " + d.m_strFwUsername;
    case 4:
      return "PASS " + d.m_strFwPassword;
    case 5:
      return "SITE " + host;
    case 6:
      return "USER " + d.m_strUsername + "@" + host;
    case 7:
      return "OPEN " + host;
    case 8:
      return "USER " + d.m_strFwUsername + "@" + host;
    case 9:
      return "USER " + d.m_strUsername + "@" + host + " " + d.m_strFwUsername;
    case 10:
      return "USER " + d.m_strUsername + "@" + d.m_strFwUsername + "@" + host;
    case 11:
      return "PASS " + d.m_strPassword + "@" + d.m_strFwPassword;
    default:
      return {};
  }
}

}  // namespace

bool CFTPClient::Login(const CLogonData& logonData) {
  ATELION_CHECK_THREAD(m_OwningThread);
  m_LastLogonParameters = logonData;
  m_fAborted = false;
  const CLogonData& d = m_LastLogonParameters;
  bool direct = d.m_iFwType == 0;
  std::string connectHost = direct ? d.m_strHostname : d.m_strFwHostname;
  std::uint16_t connectPort = direct ? d.m_ushHostport : d.m_ushFwPort;
  std::string host = d.m_strHostname;
  if (d.m_ushHostport != kDefaultFtpPort)
    host += ":" + std::to_string(d.m_ushHostport);

  if (IsConnected())
    Logout();
  if (!OpenControlConnection(connectHost, connectPort))
    return false;
  CReply reply;
  if (!ReadReply(reply) || !reply.Code().IsPositiveCompletion())
    return false;
  // Types outside the table select no sequence: nothing could log on.
  if (d.m_iFwType < 0 || d.m_iFwType >= kFirewallTypes) {
    ReportError(kTextLogonFailed, kReportSource, kLineLogonFailed);
    return false;
  }

  const int* row = kLogonSequences[d.m_iFwType];
  int position = 0;
  for (;;) {
    bool isSecret = false;
    std::string command = LogonCommand(row[position], d, host, isSecret);
    if (!SendCommand(command, isSecret) || !ReadReply(reply))
      return false;
    char digit = reply.Code().First();
    if (digit != '2' && digit != '3')
      return false;
    int next = row[position + (digit - '1')];
    if (next == kLoggedOn)
      break;
    if (next == kLogonFailed || next < 0 || next >= kLogonRowInts) {
      ReportError(kTextLogonFailed, kReportSource, kLineLogonFailed);
      return false;
    }
    position = next;
  }
  if (ChangeWorkingDirectory("/") != 0)
    return false;
  SetState(EState::kLoggedOn);
  return true;
}

int CFTPClient::Logout() {
  CReply reply;
  if (!SendCommand("QUIT") || !ReadReply(reply))
    return -1;
  CloseControlConnection();
  return ReplyClass(reply);
}

}  // namespace nsFTP
