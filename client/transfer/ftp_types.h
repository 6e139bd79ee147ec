// Values the FTP client is given and gives back: logon data, replies, representation
// types, data-command codes and the sink/source of a transfer's bytes.
// Thread: any (plain values); an ITransferNotification belongs to the transfer's thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace nsFTP {

inline constexpr std::uint16_t kDefaultFtpPort = 21;

// What Login needs. The password fields live only in memory, while the client lives.
class CLogonData {
 public:
  // A direct logon as the client makes it to its platform's servers: the user also names the
  // account.
  static CLogonData Direct(std::string host, std::uint16_t port, std::string user,
                           std::string password) {
    CLogonData logon;
    logon.m_strHostname = std::move(host);
    logon.m_ushHostport = port;
    logon.m_strAccount = user;
    logon.m_strUsername = std::move(user);
    logon.m_strPassword = std::move(password);
    return logon;
  }

  std::string m_strHostname;
  std::uint16_t m_ushHostport = kDefaultFtpPort;
  std::string m_strUsername = "anonymous";
  std::string m_strPassword;
  std::string m_strAccount;
  std::string m_strFwHostname;
  std::string m_strFwUsername;
  std::string m_strFwPassword;
  std::uint16_t m_ushFwPort = kDefaultFtpPort;
  int m_iFwType = 0;  // logon arrangement 0-8: 0 direct, 1-8 through a firewall
};

// A three-character reply code; valid when the first character is 1-5 and the second 0-5.
class CReplyCode {
 public:
  CReplyCode() = default;
  explicit CReplyCode(std::string_view text);  // taken from the start of a reply
  bool IsValid() const { return !m_strCode.empty(); }
  const std::string& Value() const { return m_strCode; }
  char First() const { return IsValid() ? m_strCode[0] : '\0'; }
  bool IsPositivePreliminary() const { return First() == '1'; }
  bool IsPositiveCompletion() const { return First() == '2'; }
  bool IsPositiveIntermediate() const { return First() == '3'; }
  bool IsNegative() const { return First() == '4' || First() == '5'; }

 private:
  std::string m_strCode;  // empty when invalid
};

// A reply shown to a person (in a box, in a row) is cut to this many characters: one
// line says why a server refused, and a reply may run to a megabyte.
inline constexpr size_t kShownReplyChars = 160;

// One reply: every line of a multi-line reply joined by CR LF, without the final CR LF.
class CReply {
 public:
  void Set(std::string value) {
    m_strValue = std::move(value);
    m_Code = CReplyCode(m_strValue);
  }
  const std::string& Value() const { return m_strValue; }
  const CReplyCode& Code() const { return m_Code; }
  // The line a person is shown: the last (which carries the code and ends a multi-line
  // reply), with bytes that are no UTF-8 replaced, control characters as spaces and at
  // most kShownReplyChars characters. Empty for no reply.
  std::string ShownLine() const;

 private:
  std::string m_strValue;
  CReplyCode m_Code;
};

// The representation type of TYPE.
class CRepresentation {
 public:
  enum T_enType { tASCII = 0, tEBCDIC = 1, tImage = 2, tLocalByte = 3 };
  enum T_enFormat { tfNonPrint = 0, tfTelnetFormat = 1, tfCarriageControl = 2 };

  CRepresentation() = default;
  CRepresentation(int type, int format = tfNonPrint) : m_iType(type), m_iFormat(format) {}
  int Type() const { return m_iType; }
  int Format() const { return m_iFormat; }
  bool operator==(const CRepresentation&) const = default;

 private:
  int m_iType = tASCII;
  int m_iFormat = tfNonPrint;
};

// Data-command codes: the first three receive, the last three send.
enum class DataCommand : int {
  kList = 0,
  kNameList = 1,
  kRetrieve = 2,
  kStore = 3,
  kStoreUnique = 4,
  kAppend = 5
};

inline bool IsReceivingCommand(DataCommand c) {
  return static_cast<int>(c) <= static_cast<int>(DataCommand::kRetrieve);
}

// Sink and source of one transfer's bytes.
class ITransferNotification {
 public:
  virtual ~ITransferNotification() = default;
  // Takes one received block; false when it could not be kept (the transfer then fails).
  virtual bool ReceiveBlock(const char* buffer, int count) = 0;
  // Fills `buffer` with up to `size` bytes; 0 at the end, -1 when reading failed.
  virtual int SupplyBlock(char* buffer, int size) = 0;
  // Why the last block could not be kept or read (a system message text), for the report.
  virtual std::string ErrorText() const { return {}; }
};

}  // namespace nsFTP
