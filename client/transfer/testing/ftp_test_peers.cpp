/*
 * Starts real FTP servers on loopback for the tests, records what the client reports, and makes
 * the files they exchange. Both start functions return a peer that owns its server process and
 * carries the port and logon data, from which Logon builds what the client needs. They learn that
 * the server is ready in different ways: pyftpdlib prints its port, while pure-ftpd is given one
 * and is then tried until it accepts a connection. Any early return drops the process holder,
 * which ends a server already started.
 */
#include "client/transfer/testing/ftp_test_peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>

#include "client/transfer/testing/loopback_listener.h"

namespace nsFTP::testing {
namespace {

// The Debian interpreter, which has pyftpdlib (the first python3 on PATH may not).
constexpr const char* kDebianPython = "/usr/bin/python3";
// Debian's pure-ftpd (package pure-ftpd).
constexpr const char* kPureFtpdProgram = "/usr/sbin/pure-ftpd";

// A server with standard error into `logFile` and its standard output readable, ended by
// its id (SIGTERM, then SIGKILL) when its holder goes; nullopt when it could not start.
std::optional<testkit::ChildProcess> StartServer(const std::string& program,
                                                 const std::vector<std::string>& arguments,
                                                 const std::filesystem::path& logFile) {
  // Standard output is a pipe because StartPyftpdlib reads the port from it; error output goes to
  // a file, where it can be read after a failed test.
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kNull;
  options.pipe_output = true;
  options.error_file = logFile;
  options.end = testkit::ChildEnd::kTerminate;
  options.exit_grace = std::chrono::milliseconds(kServerStopTimeoutMs);
  auto started = testkit::ChildProcess::Start(program, arguments, options);
  if (!started.ok())
    return std::nullopt;
  return std::move(started).value();
}

// The temporary listener closes at the end of the return statement, so the port is free again for
// the server that is told to use it.
std::uint16_t FreeLoopbackPort() {
  return CLoopbackListener().Port();
}

// Each try takes a new socket, since one whose connect failed cannot be relied on for another. A
// successful try is closed at once, so the server sees one short connection before the test's own.
bool WaitUntilListening(std::uint16_t port, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    if (ok)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The braces make the redirection cover the whole command, also each part of an && chain. Zero
// means success.
int RunQuietly(const std::string& command) {
  return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str());
}

}  // namespace

// Only the exact text "true" counts; CI=1 does not.
bool OnCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

CLogonData CFtpPeer::Logon() const {
  CLogonData d;
  d.m_strHostname = "127.0.0.1";
  d.m_ushHostport = port;
  d.m_strUsername = user;
  d.m_strPassword = password;
  return d;
}

std::optional<CFtpPeer> StartPyftpdlib(const std::filesystem::path& root,
                                       const std::filesystem::path& workFolder,
                                       const std::vector<std::string>& faults) {
  std::vector<std::string> arguments = {
      ATELION_SOURCE_DIR "/client/transfer/testdata/ftp_test_server.py", "--root", root.string()};
  // The fault options follow the script's path and --root, so a peer without faults starts with
  // just those.
  arguments.insert(arguments.end(), faults.begin(), faults.end());
  auto process = StartServer(kDebianPython, arguments, workFolder / "pyftpdlib.log");
  if (!process)
    return std::nullopt;
  // The first line the server prints is its port, so this read also waits until it is up. No line
  // in time, or an empty one, counts as a failed start.
  auto port = process->ReadLine(std::chrono::milliseconds(kServerStartTimeoutMs));
  if (!port.ok() || port.value().empty())
    return std::nullopt;
  CFtpPeer peer;
  peer.process = std::move(process);
  peer.port = static_cast<std::uint16_t>(std::stoi(port.value()));
  return peer;
}

std::optional<CFtpPeer> StartPureFtpd(const std::filesystem::path& root,
                                      const std::filesystem::path& workFolder, std::string& why) {
  // The chown below hands the served folder to another uid, which only root may do.
  if (::geteuid() != 0) {
    why = "pure-ftpd must be started as root";
    return std::nullopt;
  }
  // The server is started from its own path, which a PATH without the sbin folders (a user's,
  // or a walk of the README's steps) does not name.
  if (RunQuietly("test -x " + std::string(kPureFtpdProgram) +
                 " && command -v pure-pw && command -v openssl") != 0) {
    why = "pure-ftpd, pure-pw or openssl missing";
    return std::nullopt;
  }
  CFtpPeer peer;
  peer.password = "pw";
  peer.passwordRefusal = "530 Login authentication failed";
  // The virtual user's password in a fast hash (pure-pw's default hash costs seconds per logon).
  std::string passwd = (workFolder / "pureftpd.passwd").string();
  std::string pdb = (workFolder / "pureftpd.pdb").string();
  // The fixed salt gives the same hash on each run. The password hashed here has to match
  // peer.password above, or every logon is refused.
  FILE* hash = ::popen("openssl passwd -6 -salt abcdefgh pw", "r");
  char buffer[256] = {};
  if (hash == nullptr || std::fgets(buffer, sizeof buffer, hash) == nullptr) {
    if (hash)
      ::pclose(hash);
    why = "openssl passwd failed";
    return std::nullopt;
  }
  ::pclose(hash);
  // fgets keeps the line end, which would break the password record below into two lines.
  std::string crypted(buffer);
  while (!crypted.empty() && (crypted.back() == '\n' || crypted.back() == '\r'))
    crypted.pop_back();
  // The uid and gid 65534 are those the served folder is given below, so that the virtual user can
  // write there. The "/./" after the home folder confines the user to it.
  WriteFileBytes(passwd,
                 "tester:" + crypted + ":65534:65534::" + root.string() + "/./::::::::::::\n");
  // The server reads the compiled database, not the text file, so mkdb has to run before the
  // start.
  if (RunQuietly("pure-pw mkdb '" + pdb + "' -f '" + passwd + "'") != 0 ||
      RunQuietly("chown -R 65534:65534 '" + root.string() + "'") != 0) {
    why = "pure-pw mkdb or chown failed";
    return std::nullopt;
  }
  peer.port = FreeLoopbackPort();
  // Process id and port seed the choice, so that servers of tests running side by side tend to get
  // different passive ranges. The low end lies between 40000 and 59999, so the high end is at most
  // 60199 and stays a valid port; 45000 gives "45000:45200".
  std::mt19937 random(static_cast<unsigned>(::getpid()) ^ peer.port);
  unsigned passiveLow = 40000 + random() % 20000;
  std::string passive = std::to_string(passiveLow) + ":" + std::to_string(passiveLow + 200);
  // Without -B the server stays in the foreground, so the child process held here is the server
  // itself. The -p and -P options keep its data connections in the chosen range and on loopback.
  auto process =
      StartServer(kPureFtpdProgram,
                  {"-S", "127.0.0.1," + std::to_string(peer.port), "-l", "puredb:" + pdb, "-E",
                   "-A", "-H", "-u", "1", "-p", passive, "-P", "127.0.0.1", "-Y", "0"},
                  workFolder / "pure-ftpd.log");
  if (!process || !WaitUntilListening(peer.port, kServerStartTimeoutMs)) {
    why = "pure-ftpd did not start";
    return std::nullopt;
  }
  peer.process = std::move(process);
  return peer;
}

// Kept twice: m_errors gets "42: timeout", m_events gets "error 42: timeout (a.cpp)", in its place
// among the other events.
void CRecordingObserver::OnInternalError(const std::string& error, const std::string& sourceFile,
                                         unsigned line) {
  std::string e = std::to_string(line) + ": " + error;
  m_errors.push_back(e);
  m_events.push_back("error " + e + " (" + sourceFile + ")");
}

void CRecordingObserver::OnEndReceiving(std::int64_t total) {
  m_events.push_back("end receiving " + std::to_string(total));
}

// The local path is left out, here and in the three notifications below, so the recorded line does
// not depend on the name of the temporary folder.
void CRecordingObserver::OnPreReceiveFile(const std::string& remote, const std::string&,
                                          std::int64_t size) {
  m_events.push_back("pre receive " + remote + " " + std::to_string(size));
}

void CRecordingObserver::OnPreSendFile(const std::string&, const std::string& remote,
                                       std::int64_t size) {
  m_events.push_back("pre send " + remote + " " + std::to_string(size));
}

void CRecordingObserver::OnPostReceiveFile(const std::string& remote, const std::string&,
                                           std::int64_t size) {
  m_events.push_back("post receive " + remote + " " + std::to_string(size));
}

void CRecordingObserver::OnPostSendFile(const std::string&, const std::string& remote,
                                        std::int64_t size) {
  m_events.push_back("post send " + remote + " " + std::to_string(size));
}

// A verb matches as a whole word: "RNFR" picks "RNFR a.txt" and a bare "RNFR", but not "RNFRX a".
// The order of the commands is kept, and a verb listed twice picks its commands twice.
std::vector<std::string> CommandsOf(const std::vector<std::string>& commands,
                                    const std::vector<std::string>& verbs) {
  std::vector<std::string> picked;
  for (const std::string& c : commands)
    for (const std::string& v : verbs)
      if (c.rfind(v + " ", 0) == 0 || c == v)
        picked.push_back(c);
  return picked;
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The standard fixes the sequence of mt19937, so the same size and seed give the same bytes
// everywhere. Each number fills four bytes, low byte first; with size 10 the third number fills
// only the last two.
std::string PatternBytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::mt19937 random(seed);
  for (size_t i = 0; i < size; i += 4) {
    unsigned v = random();
    for (size_t k = 0; k < 4 && i + k < size; ++k)
      bytes[i + k] = static_cast<char>(v >> (8 * k));
  }
  return bytes;
}

}  // namespace nsFTP::testing
