// Logon and logout of CFTPClient: the nine logon arrangements, each a sequence of named
// steps.
#include <array>

#include "client/transfer/ftp_client.h"

namespace nsFTP {
namespace {

// What a logon step sends; "host" is the server's name with its port when that is not 21.
enum class ELogonCommand {
  kUser,                  // USER user
  kPass,                  // PASS password
  kAccount,               // ACCT account
  kFirewallUser,          // USER firewall-user
  kFirewallPass,          // PASS firewall-password
  kSiteHost,              // SITE host
  kUserAtHost,            // USER user@host
  kOpenHost,              // OPEN host
  kFirewallUserAtHost,    // USER firewall-user@host
  kUserAtHostFirewall,    // USER user@host firewall-user
  kUserAtFirewallAtHost,  // USER user@firewall-user@host
  kPassAtFirewallPass,    // PASS password@firewall-password
};

// Where a reply leads: logged on, failed, or the step of that number (1-based).
using LogonNext = int;
constexpr LogonNext kLoggedOn = 0;
constexpr LogonNext kLogonFailed = -1;
constexpr int kMaxLogonSteps = 6;

// A step: its command, and where a 2xx and a 3xx reply to it lead (any other reply
// fails the logon).
struct LogonStep {
  ELogonCommand command;
  LogonNext onCompletion;
  LogonNext onIntermediate;
};
struct LogonSequence {
  int steps;
  std::array<LogonStep, kMaxLogonSteps> step;
};

// The table's short names stay inside it: a batched build compiles the files of this
// library together.
namespace logon_sequences {
using C = ELogonCommand;
constexpr LogonNext ok = kLoggedOn;
constexpr LogonNext no = kLogonFailed;

// By firewall type: 0 direct, then the arrangements of the firewalls 1-8.
// clang-format off
constexpr std::array<LogonSequence, 9> kLogonSequences = {{
    {3, {{{C::kUser, ok, 2}, {C::kPass, ok, 3}, {C::kAccount, ok, no}}}},
    {6, {{{C::kFirewallUser, 3, 2}, {C::kFirewallPass, 3, no}, {C::kSiteHost, no, 4},
          {C::kUser, ok, 5}, {C::kPass, ok, 6}, {C::kAccount, ok, no}}}},
    {5, {{{C::kFirewallUser, 3, 2}, {C::kFirewallPass, 3, no}, {C::kUserAtHost, ok, 4},
          {C::kPass, ok, 5}, {C::kAccount, ok, no}}}},
    {4, {{{C::kOpenHost, 2, 2}, {C::kUser, ok, 3}, {C::kPass, ok, 4}, {C::kAccount, ok, no}}}},
    {5, {{{C::kFirewallUser, 3, 2}, {C::kFirewallPass, 3, no}, {C::kUser, ok, 4},
          {C::kPass, ok, 5}, {C::kAccount, ok, no}}}},
    {3, {{{C::kUserAtHost, ok, 2}, {C::kPass, ok, 3}, {C::kAccount, ok, no}}}},
    {5, {{{C::kFirewallUserAtHost, 3, 2}, {C::kFirewallPass, 3, no}, {C::kUser, ok, 4},
          {C::kPass, ok, 5}, {C::kAccount, ok, no}}}},
    {3, {{{C::kUserAtHostFirewall, no, 2}, {C::kPass, ok, 3}, {C::kAccount, ok, no}}}},
    {3, {{{C::kUserAtFirewallAtHost, ok, 2}, {C::kPassAtFirewallPass, ok, 3},
          {C::kAccount, ok, no}}}},
}};
// clang-format on
}  // namespace logon_sequences
using logon_sequences::kLogonSequences;

// The step's command; `isSecret` marks the ones that carry a password.
std::string LogonCommand(ELogonCommand command, const CLogonData& d, const std::string& host,
                         bool& isSecret) {
  isSecret = false;
  switch (command) {
    case ELogonCommand::kUser:
      return "USER " + d.m_strUsername;
    case ELogonCommand::kPass:
      isSecret = true;
      return "PASS " + d.m_strPassword;
    case ELogonCommand::kAccount:
      return "ACCT " + d.m_strAccount;
    case ELogonCommand::kFirewallUser:
      return "USER " + d.m_strFwUsername;
    case ELogonCommand::kFirewallPass:
      isSecret = true;
      return "PASS " + d.m_strFwPassword;
    case ELogonCommand::kSiteHost:
      return "SITE " + host;
    case ELogonCommand::kUserAtHost:
      return "USER " + d.m_strUsername + "@" + host;
    case ELogonCommand::kOpenHost:
      return "OPEN " + host;
    case ELogonCommand::kFirewallUserAtHost:
      return "USER " + d.m_strFwUsername + "@" + host;
    case ELogonCommand::kUserAtHostFirewall:
      return "USER " + d.m_strUsername + "@" + host + " " + d.m_strFwUsername;
    case ELogonCommand::kUserAtFirewallAtHost:
      return "USER " + d.m_strUsername + "@" + d.m_strFwUsername + "@" + host;
    case ELogonCommand::kPassAtFirewallPass:
      isSecret = true;
      return "PASS " + d.m_strPassword + "@" + d.m_strFwPassword;
  }
  return {};
}

}  // namespace

bool CFTPClient::Login(const CLogonData& logonData) {
  ATELION_CHECK_THREAD(m_OwningThread);
  m_LastLogonParameters = logonData;
  m_LogonRefusal = CReply();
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
  if (!ReadReply(reply))
    return false;
  if (!reply.Code().IsPositiveCompletion()) {
    m_LogonRefusal = reply;
    return false;
  }
  // Types outside the table select no sequence: nothing could log on.
  if (d.m_iFwType < 0 || d.m_iFwType >= static_cast<int>(kLogonSequences.size())) {
    ReportError(kTextLogonFailed, kReportSource, kLineLogonFailed);
    return false;
  }

  const LogonSequence& sequence = kLogonSequences[static_cast<size_t>(d.m_iFwType)];
  LogonNext next = 1;
  while (next != kLoggedOn) {
    const LogonStep& step = sequence.step[static_cast<size_t>(next - 1)];
    bool isSecret = false;
    std::string command = LogonCommand(step.command, d, host, isSecret);
    if (!SendCommand(command, isSecret) || !ReadReply(reply))
      return false;
    const char digit = reply.Code().First();
    if (digit != '2' && digit != '3') {
      m_LogonRefusal = reply;  // the server's own words on why, for the user's text
      return false;
    }
    next = digit == '2' ? step.onCompletion : step.onIntermediate;
    if (next == kLogonFailed || next > sequence.steps) {
      m_LogonRefusal = reply;
      ReportError(kTextLogonFailed, kReportSource, kLineLogonFailed);
      return false;
    }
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
