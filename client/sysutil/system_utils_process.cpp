// Registry, Internet and account functions of system_utils.h.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "client/sysutil/system_utils.h"
#include "platform/fs/folders.h"
#include "platform/registry/registry.h"
#include "platform/text/encoding.h"

namespace reg = platform::registry;

namespace {

constexpr const char* kReaderCommandKey = "AcroExch.Document\\Shell\\Open\\Command";
constexpr std::uint32_t kReaderCommandLimitBytes = 260;
constexpr const char* kReaderKeys[] = {"SOFTWARE\\Adobe\\Acrobat Reader\\DC",
                                       "SOFTWARE\\Adobe\\Acrobat Reader\\11.0"};
constexpr const char* kAnnotKey = "Annots\\cAnnots\\cAnnot";
constexpr const char* kAnnotAuthorValue = "tauthor";
// The account lookup's buffers: longer names give empty texts.
constexpr std::size_t kMaxAccountNameChars = 258;
constexpr std::size_t kMaxDomainNameChars = 259;

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0)
    return std::string();
  return name;
}

std::string OwnerOfProcess(platform::win::ProcessId process) {
  struct stat status {};
  std::string proc = "/proc/" + std::to_string(process);
  if (::stat(proc.c_str(), &status) != 0)
    return std::string();
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(status.st_uid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr)
    return std::string();
  return found->pw_name;
}

}  // namespace

std::string GetAcrobatReaderPath() {
  auto key = reg::open_key(reg::Hive::kClassesRoot, kReaderCommandKey, reg::kKeyQueryValue);
  if (!key.ok())
    return std::string();
  auto command = key.value().query_string("", kReaderCommandLimitBytes);
  if (!command.ok())
    return std::string();
  const std::string& text = command.value();
  size_t open = text.find('"');
  size_t close = open == std::string::npos ? open : text.find('"', open + 1);
  if (close == std::string::npos)
    return text;
  return text.substr(open + 1, close - open - 1);
}

bool SetAcrobatAnnotAuthor(const std::string& userName) {
  for (const char* readerKey : kReaderKeys) {
    auto reader = reg::open_key(reg::Hive::kCurrentUser, readerKey, reg::kKeyAllAccess);
    if (!reader.ok())
      continue;
    auto annot = reader.value().create(kAnnotKey);
    if (!annot.ok())
      return false;
    // The reader keeps this text in the ANSI code page, without a terminating zero.
    std::string ansi = platform::text::utf8_to_ansi(userName).text;
    reg::Value value;
    value.type = reg::ValueType::kSz;
    value.data.assign(ansi.begin(), ansi.end());
    return annot.value().set_value(kAnnotAuthorValue, value).ok();
  }
  return false;
}

void ForceDirectInternetConnection() {
  // The Windows client rewrote the user's system-wide proxy settings here and never
  // restored them. Its requests go through platform::net, whose sessions never use a
  // proxy, so the client's traffic is direct without changing anything of the user's.
}

std::string LookupProcessAccount(platform::win::ProcessId process, std::string& domain) {
  domain.clear();
  std::string name = process == static_cast<platform::win::ProcessId>(::getpid())
                         ? platform::fs::user_name()
                         : OwnerOfProcess(process);
  if (name.empty())
    return std::string();
  std::string host = HostName();
  if (name.size() > kMaxAccountNameChars || host.size() > kMaxDomainNameChars)
    return std::string();
  domain = host;
  return name;
}

std::string GetProcessUserName() {
  std::string domain;
  std::string name =
      LookupProcessAccount(static_cast<platform::win::ProcessId>(::getpid()), domain);
  if (domain.empty())
    return name;
  return domain + "\\" + name;
}
