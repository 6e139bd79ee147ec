// Control connection of CFTPClient: construction, observers, commands and replies,
// logon, single-reply commands.
#include "client/transfer/ftp_client.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "client/transfer/transfer_streams.h"
#include "platform/text/trim.h"

namespace nsFTP {
namespace {

// Drives the control side of an FTP session: a command is checked, announced to the observers and
// written, then one reply is read back and reduced to 0, 1 or -1. Replies are put together from
// lines that the response buffer cuts out of the received bytes, and what follows a line stays
// there for the next read. Commands and replies are matched by order alone, so each command's
// reply must be read before the next command goes out. A socket failure closes the connection,
// which also drops the buffered bytes and the remembered representation type, so a new session
// starts with neither.
constexpr const char* StateName(CFTPClient::EState state) {
  switch (state) {
    case CFTPClient::EState::kNotConnected:
      return "not connected";
    case CFTPClient::EState::kConnected:
      return "connected";
    case CFTPClient::EState::kLoggedOn:
      return "logged on";
  }
  return "?";
}

bool TraceStates() {
  // The environment is read at the first call only; setting the variable later in the process
  // changes nothing.
  static const bool on = std::getenv("ATELION_TRACE_FTP") != nullptr;
  return on;
}

}  // namespace

CFTPClient::CFTPClient(std::unique_ptr<nsSocket::IBlockingSocket> controlSocket)
    : m_apSckControlConnection(std::move(controlSocket)) {}

// Abort and Logout run while the observers are still attached, so notices raised by them are still
// delivered. The observers are told of the detachment last.
CFTPClient::~CFTPClient() {
  if (m_fTransferInProgress)
    Abort();
  if (IsConnected())
    Logout();
  for (CNotification* observer : m_setObserver)
    observer->SubjectDetached(this);
}

CFTPClient::CNotification::~CNotification() {
  // The loop walks a local copy, because each DetachObserver calls back SubjectDetached on this
  // observer while the loop is running.
  std::set<CFTPClient*> subjects = GetSubjects();
  for (CFTPClient* client : subjects)
    client->DetachObserver(this);
}

void CFTPClient::SetState(EState state) {
  if (state == m_enState)
    return;
  if (TraceStates())
    std::clog << "ftp " << this << ": " << StateName(m_enState) << " -> " << StateName(state)
              << "\n";
  m_enState = state;
}

bool CFTPClient::AttachObserver(CNotification* observer) {
  ATELION_CHECK_THREAD(m_OwningThread);
  // The insert itself detects a duplicate, so SubjectAttached is called once per attachment and
  // not for a null pointer.
  if (observer == nullptr || !m_setObserver.insert(observer).second)
    return false;
  observer->SubjectAttached(this);
  return true;
}

bool CFTPClient::DetachObserver(CNotification* observer) {
  if (m_setObserver.erase(observer) == 0)
    return false;
  observer->SubjectDetached(this);
  return true;
}

void CFTPClient::ReportError(std::string_view error, std::string_view sourceFile,
                             unsigned line) const {
  std::string e(error), s(sourceFile);
  Notify([&](CNotification& o) { o.OnInternalError(e, s, line); });
}

bool CFTPClient::HasControlBytes(std::string_view text) {
  // The explicit length 3 keeps the NUL in the search set; built from the bare literal, the view
  // would end before it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool CFTPClient::HasControlCharacters(std::string_view text) {
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be -61 there and count
  // as below 0x20, refusing every non-ASCII name.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool CFTPClient::RefuseControlBytes(std::initializer_list<std::string_view> names) const {
  for (std::string_view name : names) {
    // CR, LF and NUL are below 0x20 too, so this test comes first to give them their own text; a
    // tab falls through to the second one.
    if (HasControlBytes(name)) {
      ReportError(kTextControlBytes, kReportSource, kLineCommandRefused);
      return true;
    }
    if (HasControlCharacters(name)) {
      ReportError(kTextControlCharacters, kReportSource, kLineCommandRefused);
      return true;
    }
  }
  return false;
}

bool CFTPClient::OpenControlConnection(const std::string& host, std::uint16_t port) {
  // Closing first clears the leftovers of an earlier session and sets the state to not connected,
  // which is why the failure path below need not set it.
  CloseControlConnection();
  try {
    m_apSckControlConnection->Create(nsSocket::kStreamSocket);
    sockaddr_in address = m_apSckControlConnection->GetHostByName(host, port);
    m_apSckControlConnection->Connect(address);
    // Recorded only once Connect has succeeded, so a failed attempt leaves the previous peer in
    // place.
    m_ControlPeer = address;
  } catch (const nsSocket::CBlockingSocketException& e) {
    ReportError(e.GetErrorMessage(), kReportSource, kLineOpenControlConnection);
    m_apSckControlConnection->CloseQuietly();
    return false;
  }
  SetState(EState::kConnected);
  return true;
}

void CFTPClient::CloseControlConnection() {
  try {
    m_apSckControlConnection->Close();
  } catch (const nsSocket::CBlockingSocketException&) {
    m_apSckControlConnection->CloseQuietly();
  }
  m_apCurrentRepresentation.reset();
  m_qResponseBuffer.Clear();
  SetState(EState::kNotConnected);
}

bool CFTPClient::SendCommand(std::string_view command, bool isSecret) {
  ATELION_CHECK_THREAD(m_OwningThread);
  if (!IsConnected())
    return false;
  // A command's arguments other than paths (a password, say) keep what is no line break.
  if (HasControlBytes(command)) {
    ReportError(kTextControlBytes, kReportSource, kLineCommandRefused);
    return false;
  }
  std::string shown(command);
  // Only the verb is shown: "PASS a b" is announced as "PASS ********".
  if (isSecret)
    shown = std::string(command.substr(0, command.find(' '))) + " ********";
  // Observers hear of the command before it is written, so a command whose write then fails has
  // been announced as well.
  Notify([&](CNotification& o) { o.OnCommandSent(shown); });

  // The longest command sent whole has 1039 bytes; at 1040 only the line end goes out, although
  // the observers were shown the full text.
  std::string line = command.size() + 1 > kMaxCommandBytes ? std::string() : std::string(command);
  line += "\r\n";
  try {
    m_apSckControlConnection->Send(line.data(), static_cast<int>(line.size()), m_uiTimeout);
  } catch (const nsSocket::CBlockingSocketException& e) {
    ReportError(e.GetErrorMessage(), kReportSource, kLineSendCommand);
    CloseControlConnection();
    return false;
  }
  return true;
}

bool CFTPClient::ReadReplyLine(std::string& line, nsSocket::Deadline deadline) {
  if (!IsConnected())
    return false;
  try {
    // The buffer is asked before the socket, since one receive may bring several lines and waiting
    // for more bytes could then time out with a reply already at hand.
    while (!m_qResponseBuffer.TakeLine(line)) {
      int n = m_apSckControlConnection->Receive(m_vBuffer.data(), kReplyReceiveBytes, m_uiTimeout,
                                                deadline);
      if (m_uiReceivePauseMs != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_uiReceivePauseMs));
      if (n == 0) {
        // The server closed the connection: what it sent last may lack its LF.
        bool gotRest = m_qResponseBuffer.TakeRest(line);
        ReportError(kTextConnectionClosed, kReportSource, kLineReadReply);
        // Closing clears the response buffer, so the unterminated rest had to be taken before
        // this. When there was one, the method still returns true, with the connection already
        // closed.
        CloseControlConnection();
        if (!gotRest)
          return false;
        break;
      }
      m_qResponseBuffer.Append(std::string_view(m_vBuffer.data(), static_cast<size_t>(n)));
    }
  } catch (const nsSocket::CBlockingSocketException& e) {
    ReportError(e.GetErrorMessage(), kReportSource, kLineReadReply);
    CloseControlConnection();
    return false;
  }
  // Conversion waits for the whole line, so a character split between two receives is not
  // converted in halves.
  line = DecodeServerText(line);
  return true;
}

bool CFTPClient::ReadReply(CReply& reply) {
  ATELION_CHECK_THREAD(m_OwningThread);
  // The time-out bounds the whole reply: a server that sends it a byte at a time must
  // not keep the client waiting a time-out per byte.
  const nsSocket::Deadline deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(m_uiTimeout);
  std::string line;
  if (!ReadReplyLine(line, deadline))
    return false;
  std::string text = line;
  // A hyphen after the code opens a multi-line reply: "230-Welcome" runs until a line starting
  // with "230 ". Lines such as "230-more" or "220 x" in between are only text.
  if (line.size() > 3 && line[3] == '-') {
    std::string code = line.substr(0, 3);
    for (;;) {
      if (!ReadReplyLine(line, deadline))
        return false;
      // Tested before appending, so the text cannot grow without limit when the closing line never
      // comes. The connection is closed because the unread remainder would be taken for the next
      // command's reply.
      if (text.size() + line.size() > kMaxReplyBytes) {
        ReportError(kTextReplyTooLong, kReportSource, kLineReadReply);
        CloseControlConnection();
        return false;
      }
      text += "\r\n";
      text += line;
      if (line.size() > 3 && line[3] == ' ' && line.compare(0, 3, code) == 0)
        break;
    }
  }
  reply.Set(std::move(text));
  // Observers also get a reply whose code is invalid, for which this method then returns false.
  Notify([&](CNotification& o) { o.OnResponseReceived(reply); });
  return reply.Code().IsValid();
}

// A 226 gives 0 and a 550 gives 1. A 350 gives -1, so commands that expect an intermediate reply,
// such as REST and RNFR, test the code themselves.
int CFTPClient::ReplyClass(const CReply& reply) {
  if (reply.Code().IsPositiveCompletion())
    return 0;
  if (reply.Code().IsNegative())
    return 1;
  return -1;
}

int CFTPClient::SimpleCommand(std::string_view command) {
  CReply reply;
  if (!SendCommand(command) || !ReadReply(reply))
    return -1;
  return ReplyClass(reply);
}

int CFTPClient::ChangeWorkingDirectory(std::string_view directory) {
  if (RefuseControlBytes({directory}))
    return -1;
  return SimpleCommand("CWD " + std::string(directory));
}

int CFTPClient::PrintWorkingDirectory(std::string& directory) {
  directory.clear();
  CReply reply;
  if (!SendCommand("PWD") || !ReadReply(reply))
    return -1;
  const int result = ReplyClass(reply);
  if (result != 0)
    return result;
  const std::string& text = reply.Value();
  const size_t open = text.find('"');
  if (open == std::string::npos)
    return -1;
  // A doubled quote stands for one quote and a single one ends the name: from 257 "/a""b" done,
  // the result is /a"b. An empty name counts as no answer.
  for (size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] != '"') {
      directory += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '"') {
      directory += '"';
      ++i;
    } else {
      return directory.empty() ? -1 : 0;
    }
  }
  directory.clear();  // the name's closing quote never came
  return -1;
}

int CFTPClient::MakeDirectory(std::string_view directory) {
  if (RefuseControlBytes({directory}))
    return -1;
  return SimpleCommand("MKD " + std::string(directory));
}

int CFTPClient::Delete(std::string_view file) {
  if (RefuseControlBytes({file}))
    return -1;
  return SimpleCommand("DELE " + std::string(file));
}

int CFTPClient::DisableUtf8() {
  return SimpleCommand("OPTS UTF8 OFF");
}

int CFTPClient::FileSize(std::string_view path, std::int64_t& size) {
  size = 0;
  if (RefuseControlBytes({path}))
    return -1;
  const CRepresentation image(CRepresentation::tImage);
  // TYPE costs a round trip, so it is sent only when the remembered type differs; if it fails, its
  // result is returned and SIZE is not sent.
  if (!IsRepresentation(image)) {
    int result = SetRepresentationType(image);
    if (result != 0)
      return result;
  }
  CReply reply;
  if (!SendCommand("SIZE " + std::string(path)) || !ReadReply(reply))
    return -1;
  const int result = ReplyClass(reply);
  if (result != 0)
    return result;
  // Only digits are a size: "213 -5" or "213 big" can be read as no size at all, and an
  // empty file taken from it would replace the user's copy with nothing.
  const std::string& text = reply.Value();
  // For "213 1024" the first four characters are dropped and "1024" is left. The length test keeps
  // substr from throwing on a shorter reply.
  const std::string_view digits = platform::text::trim(
      text.size() > 4 ? std::string_view(text).substr(4) : std::string_view(), " \t\r\n");
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), size);
  // from_chars stops at the first character that does not fit, so "12 bytes" parses as 12 and is
  // caught by the end pointer. "-5" parses whole and is caught by the sign, and a number too large
  // for 64 bits by the error code.
  if (digits.empty() || parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() ||
      size < 0) {
    // The parse may already have stored a value, such as the 12 or -5 of a refused text.
    size = 0;
    return -1;
  }
  return 0;
}

int CFTPClient::Restart(std::int64_t offset) {
  CReply reply;
  if (!SendCommand("REST " + std::to_string(offset)) || !ReadReply(reply))
    return -1;
  if (reply.Code().IsPositiveIntermediate())
    return 0;
  return reply.Code().IsNegative() ? 1 : -1;
}

bool CFTPClient::IsRepresentation(const CRepresentation& representation) const {
  // With no type remembered, the default-constructed representation stands in for the server's
  // default.
  return m_apCurrentRepresentation.value_or(CRepresentation()) == representation;
}

int CFTPClient::SetRepresentationType(const CRepresentation& representation) {
  static constexpr const char* kFormats[] = {" N", " T", " C"};
  std::string command;
  switch (representation.Type()) {
    case CRepresentation::tASCII:
      command = "TYPE A";
      break;
    case CRepresentation::tEBCDIC:
      command = "TYPE E";
      break;
    case CRepresentation::tImage:
      command = "TYPE I";
      break;
    case CRepresentation::tLocalByte:
      command = "TYPE L 0";
      break;
    default:
      return -1;
  }
  // The format goes out only when it is not the default, non-print: some servers
  // (pyftpdlib) refuse "TYPE A N", and without a format every server takes non-print.
  int type = representation.Type();
  // Index 0, non-print, is left out, so ASCII with format 1 gives "TYPE A T" and with format 0
  // plain "TYPE A".
  if ((type == CRepresentation::tASCII || type == CRepresentation::tEBCDIC) &&
      representation.Format() >= 1 && representation.Format() <= 2)
    command += kFormats[representation.Format()];
  int result = SimpleCommand(command);
  // Remembered only after the server accepted it; after a refusal the earlier type still counts as
  // current.
  if (result == 0)
    m_apCurrentRepresentation = representation;
  return result;
}

bool CFTPClient::ParsePassiveReply(std::string_view reply, std::uint32_t& address,
                                   std::uint16_t& port) {
  size_t open = reply.find('(');
  if (open == std::string_view::npos)
    return false;
  // Six numbers of one to three digits, each at most 255: anything else names no address.
  unsigned numbers[6] = {};
  size_t at = open + 1;
  for (unsigned& number : numbers) {
    size_t digits = 0;
    // Stopping at three digits keeps the number at 999 or less, so it cannot overflow. A fourth
    // digit then stands where the separator is expected and fails the parse.
    for (; at < reply.size() && reply[at] >= '0' && reply[at] <= '9' && digits < 3; ++at, ++digits)
      number = number * 10 + static_cast<unsigned>(reply[at] - '0');
    // Comparing addresses picks out the sixth number, which must end with the closing bracket
    // instead of a comma.
    const char end = &number == &numbers[5] ? ')' : ',';
    if (digits == 0 || number > 255 || at >= reply.size() || reply[at] != end)
      return false;
    ++at;
  }
  // "(192,168,1,20,195,80)" gives 0xC0A80114, first number in the highest byte, and port 195 * 256
  // + 80 = 50000. Both outputs stay untouched when the parse fails.
  address = numbers[0] << 24 | numbers[1] << 16 | numbers[2] << 8 | numbers[3];
  port = static_cast<std::uint16_t>(numbers[4] << 8 | numbers[5]);
  return true;
}

int CFTPClient::RequestPassive(std::uint32_t& address, std::uint16_t& port) {
  CReply reply;
  if (!SendCommand("PASV") || !ReadReply(reply))
    return -1;
  if (!reply.Code().IsPositiveCompletion())
    return ReplyClass(reply);
  return ParsePassiveReply(reply.Value(), address, port) ? 0 : -1;
}

int CFTPClient::SendPort(std::string_view dottedAddress, std::uint16_t port) {
  std::string command = "PORT " + std::string(dottedAddress);
  for (char& c : command)
    if (c == '.')
      c = ',';
  command += "," + std::to_string(port >> 8) + "," + std::to_string(port & 0xFF);
  return SimpleCommand(command);
}

int CFTPClient::Rename(std::string_view from, std::string_view to) {
  // Both names are checked before RNFR, so a bad new name cannot leave the server waiting for an
  // RNTO.
  if (RefuseControlBytes({from, to}))
    return -1;
  CReply reply;
  if (!SendCommand("RNFR " + std::string(from)) || !ReadReply(reply))
    return -1;
  if (reply.Code().IsNegative())
    return 1;
  // RNTO is sent only after a 3xx reply; a 2xx here is out of sequence and gives -1.
  if (!reply.Code().IsPositiveIntermediate())
    return -1;
  return SimpleCommand("RNTO " + std::string(to));
}

}  // namespace nsFTP
