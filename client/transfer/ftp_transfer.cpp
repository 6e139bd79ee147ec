// The three public transfers of CFTPClient: List, DownloadFile and UploadFile.
#include <sys/stat.h>

#include "client/transfer/dir_list_parser.h"
#include "client/transfer/ftp_client.h"
#include "client/transfer/transfer_streams.h"
#include "platform/fs/file.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/pending_file.h"
#include "platform/fs/win_error.h"

namespace nsFTP {
namespace {

constexpr std::string_view kBackupSuffix = ".bak";  // the new remote data
constexpr std::string_view kSwapSuffix = ".tmp";    // the old remote file during the swap

bool LocalFileExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool CFTPClient::List(std::string_view path, TFTPFileStatusShPtrVec& entries, bool passive) {
  COutputStream stream;
  if (!RunDataCommand(DataCommand::kList, path, CRepresentation(CRepresentation::tASCII), passive,
                      0, stream, ListingBudget(kMaxListingBytes, kTextListingTooLong)))
    return false;
  entries.clear();
  CDirListParser parser;
  std::string line, next;
  bool haveNext = stream.GetNextLine(next);
  while (haveNext) {
    line = std::move(next);
    haveNext = stream.GetNextLine(next);
    if (haveNext && CDirListParser::IsWrappedVmsEntry(line, next)) {
      line += next;
      haveNext = stream.GetNextLine(next);
    }
    auto entry = std::make_shared<CFTPFileStatus>();
    if (parser.Parse(*entry, line)) {
      entry->m_strPath = path;
      entries.push_back(std::move(entry));
    }
  }
  return true;
}

// The user's copy is the old one or the new one whole: the data goes to a hidden file
// beside it that takes its name only once the file has come whole, so a failure, a stop or
// a kill leaves the old copy as it was (what a killed download left goes when the next
// download of the name starts).
bool CFTPClient::DownloadFile(std::string_view remoteFile, const std::string& localFile,
                              const CRepresentation& representation, bool passive) {
  if (RefuseControlBytes({remoteFile}))
    return false;
  std::int64_t size = 0;
  if (FileSize(remoteFile, size) != 0)
    return false;  // refused, missing or unreadable: nothing local has been touched
  // A copy another program holds open without delete sharing (a drawing open in CAD) is
  // not replaced behind its back; a read-only one is, as a rename may replace it.
  if (LocalFileExists(localFile)) {
    platform::Result<platform::fs::File> held =
        platform::fs::open_file(localFile, platform::fs::DELETE, platform::fs::kShareAll,
                                platform::fs::Disposition::kOpenExisting);
    if (!held.ok()) {
      ReportError(held.error().message, kReportSource, kLineDownloadLocalFile);
      return false;
    }
  }
  platform::fs::remove_abandoned_beside(localFile);
  CPendingFileSink file;
  if (!file.Open(localFile)) {
    ReportError(file.ErrorText(), kReportSource, kLineDownloadLocalFile);
    return false;
  }
  std::string remote(remoteFile);
  Notify([&](CNotification& o) { o.OnPreReceiveFile(remote, localFile, size); });
  // A download always starts at the first byte: the hidden file begins empty.
  bool ok = RunDataCommand(DataCommand::kRetrieve, remoteFile, representation, passive, 0, file,
                           FileBudget(size, kTextSizeDiffers));
  // A server that closes the data connection early may still say 226: only the
  // announced length is a complete file.
  if (ok && file.Written() != size) {
    ReportError(kTextSizeDiffers, kReportSource, kLineReceiveData);
    ok = false;
  }
  if (ok && !file.Commit()) {
    ReportError(file.ErrorText(), kReportSource, kLineDownloadLocalFile);
    ok = false;
  }
  Notify([&](CNotification& o) { o.OnPostReceiveFile(remote, localFile, size); });
  return ok;
}

// The data goes to remote + ".bak" and is swapped in by renames only when complete; the
// result is true only when the new data is under the remote name.
bool CFTPClient::UploadFile(const std::string& localFile, std::string_view remoteFile,
                            const CRepresentation& representation, bool passive,
                            const CSentCheck& keepSent) {
  if (RefuseControlBytes({remoteFile}))
    return false;
  CFile file;
  if (!file.Open(localFile, "rb")) {
    ReportError(file.ErrorText(), kReportSource, kLineUploadLocalFile);
    return false;
  }
  const std::int64_t localSize = file.Length();
  const std::string remote(remoteFile);
  const std::string backup = remote + std::string(kBackupSuffix);

  // A refused SIZE leaves the size at 0: the file counts as absent, the rule for empty
  // files too, and the swap below then never moves anything aside. A name the server says
  // is missing may be one an upload cut during its swap left empty: that is put right
  // before anything else, and one that cannot be stays as it is, since the steps below
  // would delete the new file.
  std::int64_t remoteSize = 0;
  if (FileSize(remote, remoteSize) == 1) {
    const ECutRepair repair = RepairCutSwap(remote);
    if (repair == ECutRepair::kFailed)
      return false;
    if (repair == ECutRepair::kRepaired)
      FileSize(remote, remoteSize);
  }
  const bool remoteExisted = remoteSize > 0;
  std::int64_t staleSize = 0;
  FileSize(backup, staleSize);
  if (staleSize > 0 && Delete(backup) != 0)
    return false;

  Notify([&](CNotification& o) { o.OnPreSendFile(localFile, remote, localSize); });
  bool ok = RunDataCommand(DataCommand::kStore, backup, representation, passive, 0, file,
                           FileBudget(localSize, {}));
  // The remote name is untouched either way; a partial ".bak" that cannot be deleted is
  // deleted by the next upload of the file before it stores.
  if (ok && keepSent && !keepSent(file.Tell()))
    ok = false;
  if (!ok)
    Delete(backup);
  else
    ok = UploadSwap(remote, remoteExisted);
  Notify([&](CNotification& o) { o.OnPostSendFile(localFile, remote, localSize); });
  return ok;
}

bool CFTPClient::UploadSwap(std::string_view remoteName, bool remoteExisted) {
  const std::string remote(remoteName);
  const std::string backup = remote + std::string(kBackupSuffix);
  const std::string swap = remote + std::string(kSwapSuffix);
  // Where a rename may replace a file (most servers), the new file takes the name in one
  // step, and the name never stands empty.
  if (Rename(backup, remote) == 0)
    return true;
  // A server that will not rename onto an existing name (as servers on Windows do): the
  // old file, an empty one too, moves aside for the moment of the swap. A ".tmp" beside a
  // whole file is an old copy an earlier swap left, and would keep it from moving there.
  int aside = Rename(remote, swap);
  if (aside != 0 && remoteExisted && Delete(swap) == 0)
    aside = Rename(remote, swap);
  if (aside != 0) {
    // No old file, or one that stays under its name: the new one could not take it. The
    // upload has failed; a ".bak" left is deleted by the next one.
    Delete(backup);
    return false;
  }
  if (Rename(backup, remote) == 0) {
    // The new file is in place; an old copy left as ".tmp" only takes room.
    Delete(swap);
    return true;
  }
  // The new file could not take the name: the old one goes back first, and the upload
  // fails whatever these two answer (what a cut leaves here the next upload repairs).
  if (Rename(swap, remote) == 0)
    Delete(backup);
  return false;
}

// Only a name the server said is missing comes here: a SIZE without an answer proves
// nothing, and a rename onto a file that is there could replace it with an old one.
CFTPClient::ECutRepair CFTPClient::RepairCutSwap(std::string_view remoteName) {
  const std::string remote(remoteName);
  const std::string backup = remote + std::string(kBackupSuffix);
  const std::string swap = remote + std::string(kSwapSuffix);
  std::int64_t size = 0;
  if (FileSize(swap, size) != 0)
    return ECutRepair::kNothingCut;  // no old file aside
  // The swap starts only once the server has taken the whole new file as ".bak", so a
  // ".bak" beside the old file aside is the new file whole.
  if (FileSize(backup, size) == 0 && size > 0 && Rename(backup, remote) == 0) {
    Delete(swap);
    return ECutRepair::kRepaired;
  }
  return Rename(swap, remote) == 0 ? ECutRepair::kRepaired : ECutRepair::kFailed;
}

}  // namespace nsFTP
