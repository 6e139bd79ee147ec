// Data side of CFTPClient: data connections in passive and active mode, one data
// command with its transfer loop, stopping a transfer.
#include "client/transfer/ftp_client.h"

#include <arpa/inet.h>

namespace nsFTP {
namespace {

// ABOR during a transfer is answered twice (the transfer's own end, 426 or 226, and then
// ABOR's 226 or 225); 225 alone means nothing was running. Read at most this many.
constexpr int kAbortRepliesMax = 2;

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
  CheckThread();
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

bool CFTPClient::ExecuteDataCommand(DataCommand command, std::string_view path,
                                    const CRepresentation& representation, bool passive,
                                    std::int64_t offset, ITransferNotification& transfer) {
  CheckThread();
  if (m_fTransferInProgress || !IsConnected())
    return false;
  if (RefuseControlBytes({path}))
    return false;
  if (!IsRepresentation(representation) && SetRepresentationType(representation) != 0)
    return false;

  std::unique_ptr<nsSocket::IBlockingSocket> data = m_apSckControlConnection->NewInstance();
  bool opened = passive ? OpenPassiveDataConnection(*data, command, path, offset)
                        : OpenActiveDataConnection(*data, command, path, offset);
  if (!opened)
    return false;  // the data socket closes itself

  ETransferEnd end =
      IsReceivingCommand(command) ? ReceiveData(*data, transfer) : SendData(*data, transfer);
  try {
    data->Close();
  } catch (const nsSocket::CBlockingSocketException&) {
    data->CloseQuietly();
  }
  CReply reply;
  if (end == ETransferEnd::kComplete)
    return ReadReply(reply) && reply.Code().IsPositiveCompletion();
  // The server answers a broken transfer too; reading that answer keeps the next
  // command's reply its own.
  if (end == ETransferEnd::kBroken)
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
  try {
    // The server must connect within the reply time-out.
    sockaddr_in peer{};
    return listener->Accept(data, peer, m_uiTimeout);
  } catch (const nsSocket::CBlockingSocketException& e) {
    ReportError(e.GetErrorMessage(), kReportSource, kLineActiveDataConnection);
    return false;
  }
}

CFTPClient::ETransferEnd CFTPClient::ReceiveData(nsSocket::IBlockingSocket& data,
                                                 ITransferNotification& sink) {
  m_fTransferInProgress = true;
  Notify([](CNotification& o) { o.OnBeginReceiving(); });
  bool kept = true;
  std::int64_t total = 0;
  try {
    int n = data.Receive(m_vBuffer.data(), kTransferBufferBytes, m_uiTimeout);
    total = n;
    while (!m_fAbortTransfer && n > 0) {
      Notify([&](CNotification& o) { o.OnBytesReceived(m_vBuffer, n); });
      if (!sink.ReceiveBlock(m_vBuffer.data(), n)) {
        kept = false;
        break;
      }
      n = data.Receive(m_vBuffer.data(), kTransferBufferBytes, m_uiTimeout);
      total += n;
    }
  } catch (const nsSocket::CBlockingSocketException& e) {
    return DataConnectionBroken(data, e.GetErrorMessage(), kLineReceiveData);
  }
  Notify([&](CNotification& o) { o.OnEndReceiving(total); });
  // A local file that could not take the data (a full disk, say) stops the transfer.
  return EndTransferLoop(data, sink, !kept, kLineDownloadLocalFile);
}

CFTPClient::ETransferEnd CFTPClient::SendData(nsSocket::IBlockingSocket& data,
                                              ITransferNotification& source) {
  m_fTransferInProgress = true;
  int n = 0;
  try {
    for (;;) {
      n = source.SupplyBlock(m_vBuffer.data(), kTransferBufferBytes);
      if (m_fAbortTransfer || n <= 0)
        break;
      int sent = data.Send(m_vBuffer.data(), n, m_uiTimeout);
      Notify([&](CNotification& o) { o.OnBytesSent(m_vBuffer, sent); });
    }
  } catch (const nsSocket::CBlockingSocketException& e) {
    return DataConnectionBroken(data, e.GetErrorMessage(), kLineSendData);
  }
  // Reading the local file failed: closing the data connection now would look like the
  // end of the file, so the transfer is aborted instead.
  return EndTransferLoop(data, source, n < 0, kLineUploadLocalFile);
}

CFTPClient::ETransferEnd CFTPClient::DataConnectionBroken(nsSocket::IBlockingSocket& data,
                                                          std::string_view error, unsigned line) {
  m_fTransferInProgress = false;
  ReportError(error, kReportSource, line);
  data.CloseQuietly();
  return ETransferEnd::kBroken;
}

CFTPClient::ETransferEnd CFTPClient::EndTransferLoop(nsSocket::IBlockingSocket& data,
                                                     const ITransferNotification& local,
                                                     bool localFailed, unsigned line) {
  m_fTransferInProgress = false;
  if (localFailed)
    ReportError(local.ErrorText(), kReportSource, line);
  if (localFailed || m_fAbortTransfer) {
    AbortRunningTransfer(data);
    return ETransferEnd::kStopped;
  }
  return ETransferEnd::kComplete;
}

}  // namespace nsFTP
