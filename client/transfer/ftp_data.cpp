// Data side of CFTPClient: data connections in passive and active mode, one data
// command with its transfer loop, stopping a transfer.
#include "client/transfer/ftp_client.h"

#include <arpa/inet.h>

#include <array>
#include <chrono>
#include <cstring>

#include "platform/text/format.h"

namespace nsFTP {
namespace {

// ABOR during a transfer is answered twice (the transfer's own end, 426 or 226, and then
// ABOR's 226 or 225); 225 alone means nothing was running. Read at most this many.
constexpr int kAbortRepliesMax = 2;
// A transfer budget beyond this many seconds is no bound at all (and would overflow the clock).
constexpr std::int64_t kLongestTransferSeconds = 10LL * 365 * 24 * 3600;

}  // namespace

std::string CFTPClient::BuildDataCommand(DataCommand command, std::string_view path) {
  std::string p(path);
  switch (command) {
    case DataCommand::kList:
      return p.empty() ? "LIST" : "LIST " + p;
    case DataCommand::kNameList:
      return p.empty() ? "NLST" : "NLST " + p;
    case DataCommand::kRetrieve:
      return "RETR " + p;
    case DataCommand::kStore:
      return "STOR " + p;
    case DataCommand::kStoreUnique:
      return "STOU " + p;
    case DataCommand::kAppend:
      return "APPE " + p;
  }
  return {};
}

int CFTPClient::Abort() {
  ATELION_CHECK_THREAD(m_OwningThread);
  m_fAborted = true;
  if (m_fTransferInProgress) {
    m_fAbortTransfer = true;
    return 0;
  }
  m_fAbortTransfer = false;
  return SimpleCommand("ABOR");
}

void CFTPClient::AbortRunningTransfer(nsSocket::IBlockingSocket& data) {
  m_fAbortTransfer = false;
  // The data connection goes first, so that a server blocked on it notices at once.
  data.CloseQuietly();
  if (!SendCommand("ABOR"))
    return;
  CReply reply;
  for (int i = 0; i < kAbortRepliesMax; ++i) {
    if (!ReadReply(reply) || reply.Code().Value() == "225")
      break;
  }
}

CFTPClient::CTransferBudget CFTPClient::ListingBudget(std::int64_t expectedBytes,
                                                      std::string_view overflowText) const {
  CTransferBudget budget;
  budget.maxBytes = expectedBytes;
  budget.overflowText = overflowText;
  std::int64_t seconds =
      m_uiTimeout + std::max<std::int64_t>(expectedBytes, 0) / kMinListingBytesPerSecond;
  if (seconds <= kLongestTransferSeconds)
    budget.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  return budget;
}

CFTPClient::CTransferBudget CFTPClient::FileBudget(std::int64_t expectedBytes,
                                                   std::string_view overflowText) {
  CTransferBudget budget;
  budget.maxBytes = expectedBytes;
  budget.overflowText = overflowText;
  return budget;
}

bool CFTPClient::ExecuteDataCommand(DataCommand command, std::string_view path,
                                    const CRepresentation& representation, bool passive,
                                    std::int64_t offset, ITransferNotification& transfer) {
  return RunDataCommand(command, path, representation, passive, offset, transfer,
                        CTransferBudget{});
}

bool CFTPClient::RunDataCommand(DataCommand command, std::string_view path,
                                const CRepresentation& representation, bool passive,
                                std::int64_t offset, ITransferNotification& transfer,
                                const CTransferBudget& budget) {
  ATELION_CHECK_THREAD(m_OwningThread);
  if (m_fTransferInProgress || !IsConnected())
    return false;
  if (RefuseControlBytes({path}))
    return false;
  if (!IsRepresentation(representation) && SetRepresentationType(representation) != 0)
    return false;

  m_strRefusedDataPeer.clear();
  std::unique_ptr<nsSocket::IBlockingSocket> data = m_apSckControlConnection->NewInstance();
  bool opened = passive ? OpenPassiveDataConnection(*data, command, path, offset)
                        : OpenActiveDataConnection(*data, command, path, offset);
  if (!opened)
    return false;  // the data socket closes itself

  ETransferEnd end = IsReceivingCommand(command) ? ReceiveData(*data, transfer, budget)
                                                 : SendData(*data, transfer, budget);
  try {
    data->Close();
  } catch (const nsSocket::CBlockingSocketException&) {
    data->CloseQuietly();
  }
  CReply reply;
  if (end == ETransferEnd::kComplete)
    return ReadReply(reply) && reply.Code().IsPositiveCompletion();
  if (end == ETransferEnd::kBroken)
    // The server answers a broken transfer too; reading that answer keeps the next
    // command's reply its own. Its outcome changes nothing: the transfer has failed, and
    // a reply that does not come has closed the control connection and been reported.
    (void)ReadReply(reply);
  return false;
}

bool CFTPClient::SendDataCommand(DataCommand command, std::string_view path, std::int64_t offset) {
  bool restartable = command == DataCommand::kRetrieve || command == DataCommand::kStore ||
                     command == DataCommand::kAppend;
  if (m_fResumeIfPossible && restartable && offset != 0 && Restart(offset) != 0)
    return false;
  CReply reply;
  return SendCommand(BuildDataCommand(command, path)) && ReadReply(reply) &&
         reply.Code().IsPositivePreliminary();
}

bool CFTPClient::OpenPassiveDataConnection(nsSocket::IBlockingSocket& data, DataCommand command,
                                           std::string_view path, std::int64_t offset) {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  if (RequestPassive(address, port) != 0)
    return false;
  // The data connection goes to the host of the control connection, whatever address
  // the reply names: a server must not be able to point the client at another host.
  sockaddr_in target = m_ControlPeer;
  target.sin_port = htons(port);
  try {
    data.Create(nsSocket::kStreamSocket);
    data.Connect(target);
  } catch (const nsSocket::CBlockingSocketException& e) {
    ReportError(e.GetErrorMessage(), kReportSource, kLinePassiveDataConnection);
    data.CloseQuietly();
    return false;
  }
  return SendDataCommand(command, path, offset);
}

bool CFTPClient::OpenActiveDataConnection(nsSocket::IBlockingSocket& data, DataCommand command,
                                          std::string_view path, std::int64_t offset) {
  std::unique_ptr<nsSocket::IBlockingSocket> listener = m_apSckControlConnection->NewInstance();
  sockaddr_in local{};
  sockaddr_in listening{};
  try {
    // Listen on the address the PORT command names (that of the control connection),
    // not on every interface.
    m_apSckControlConnection->GetSockName(local);
    sockaddr_in bindTo = local;
    bindTo.sin_port = 0;
    listener->Create(nsSocket::kStreamSocket);
    listener->Bind(bindTo);
    listener->GetSockName(listening);
    listener->Listen();
  } catch (const nsSocket::CBlockingSocketException& e) {
    ReportError(e.GetErrorMessage(), kReportSource, kLineActiveDataConnection);
    return false;  // the listening socket closes itself
  }
  if (SendPort(nsSocket::DottedAddress(local), ntohs(listening.sin_port)) != 0)
    return false;
  if (!SendDataCommand(command, path, offset))
    return false;
  sockaddr_in peer{};
  try {
    // The server must connect within the reply time-out.
    if (!listener->Accept(data, peer, m_uiTimeout))
      return false;
  } catch (const nsSocket::CBlockingSocketException& e) {
    ReportError(e.GetErrorMessage(), kReportSource, kLineActiveDataConnection);
    return false;
  }
  // Anyone who finds the port may connect to it: only the server's own address may feed a
  // download or take an upload. The data command is then stopped so that the next
  // command's reply is its own.
  if (peer.sin_addr.s_addr != m_ControlPeer.sin_addr.s_addr) {
    m_strRefusedDataPeer = nsSocket::DottedAddress(peer);
    ReportError(platform::text::format(kTextForeignDataPeerFormat, m_strRefusedDataPeer.c_str(),
                                       nsSocket::DottedAddress(m_ControlPeer).c_str()),
                kReportSource, kLineActiveDataConnection);
    listener->CloseQuietly();
    AbortRunningTransfer(data);
    return false;
  }
  return true;
}

CFTPClient::ETransferEnd CFTPClient::ReceiveData(nsSocket::IBlockingSocket& data,
                                                 ITransferNotification& sink,
                                                 const CTransferBudget& budget) {
  m_fTransferInProgress = true;
  Notify([](CNotification& o) { o.OnBeginReceiving(); });
  std::optional<std::string> failure;
  unsigned failureLine = kLineReceiveData;
  std::int64_t total = 0;
  try {
    int n = data.Receive(m_vBuffer.data(), kTransferBufferBytes, m_uiTimeout, budget.deadline);
    total = n;
    while (!m_fAbortTransfer && n > 0) {
      // More than the budget allows (a listing without end, a file longer than its size)
      // is stopped before it reaches the sink.
      if (total > budget.maxBytes) {
        failure = std::string(budget.overflowText);
        break;
      }
      Notify([&](CNotification& o) { o.OnBytesReceived(m_vBuffer, n); });
      // A local file that could not take the data (a full disk, say) stops the transfer.
      if (!sink.ReceiveBlock(m_vBuffer.data(), n)) {
        failure = sink.ErrorText();
        failureLine = kLineDownloadLocalFile;
        break;
      }
      n = data.Receive(m_vBuffer.data(), kTransferBufferBytes, m_uiTimeout, budget.deadline);
      total += n;
    }
  } catch (const nsSocket::CBlockingSocketException& e) {
    return DataConnectionBroken(data, e.GetErrorMessage(), kLineReceiveData);
  }
  Notify([&](CNotification& o) { o.OnEndReceiving(total); });
  return EndTransferLoop(data, failure, failureLine);
}

CFTPClient::ETransferEnd CFTPClient::SendData(nsSocket::IBlockingSocket& data,
                                              ITransferNotification& source,
                                              const CTransferBudget& budget) {
  m_fTransferInProgress = true;
  m_vSendBatch.resize(kSendBatchBytes);
  bool readFailed = false;
  try {
    // Blocks are gathered into one batch per system call; each block is then handed to
    // the observers from the transfer buffer, as if it had been sent alone.
    bool atEnd = false;
    while (!atEnd && !readFailed && !m_fAbortTransfer) {
      std::array<int, kSendBatchBytes / kTransferBufferBytes> blocks{};
      size_t count = 0;
      size_t used = 0;
      while (count < blocks.size()) {
        int n = source.SupplyBlock(m_vSendBatch.data() + used, kTransferBufferBytes);
        if (n <= 0) {
          atEnd = n == 0;
          readFailed = n < 0;
          break;
        }
        blocks[count++] = n;
        used += static_cast<size_t>(n);
      }
      // A failed read sends nothing more: the transfer is aborted below.
      if (readFailed || used == 0)
        break;
      data.Send(m_vSendBatch.data(), static_cast<int>(used), m_uiTimeout, budget.deadline);
      size_t offset = 0;
      for (size_t i = 0; i < count; ++i) {
        int n = blocks[i];
        std::memcpy(m_vBuffer.data(), m_vSendBatch.data() + offset, static_cast<size_t>(n));
        offset += static_cast<size_t>(n);
        Notify([&](CNotification& o) { o.OnBytesSent(m_vBuffer, n); });
        if (m_fAbortTransfer)
          break;
      }
    }
  } catch (const nsSocket::CBlockingSocketException& e) {
    return DataConnectionBroken(data, e.GetErrorMessage(), kLineSendData);
  }
  // Reading the local file failed: closing the data connection now would look like the
  // end of the file, so the transfer is aborted instead.
  std::optional<std::string> failure;
  if (readFailed)
    failure = source.ErrorText();
  return EndTransferLoop(data, failure, kLineUploadLocalFile);
}

CFTPClient::ETransferEnd CFTPClient::DataConnectionBroken(nsSocket::IBlockingSocket& data,
                                                          std::string_view error, unsigned line) {
  m_fTransferInProgress = false;
  ReportError(error, kReportSource, line);
  data.CloseQuietly();
  return ETransferEnd::kBroken;
}

CFTPClient::ETransferEnd CFTPClient::EndTransferLoop(nsSocket::IBlockingSocket& data,
                                                     const std::optional<std::string>& failure,
                                                     unsigned line) {
  m_fTransferInProgress = false;
  if (failure)
    ReportError(*failure, kReportSource, line);
  if (failure || m_fAbortTransfer) {
    AbortRunningTransfer(data);
    return ETransferEnd::kStopped;
  }
  return ETransferEnd::kComplete;
}

}  // namespace nsFTP
