// OSSFileInfo: the client's record of one file of the platform's file store: where it
// lives on the server, its platform identifiers and version, where its local copy
// lies, and the state the client keeps about that copy. Download lists, the monitored
// file list, the upload queue and the mark-up PDFs all use it; the monitored list is
// stored as an archive of these records (class "OSSFileInfo", schema 1).
// Texts are UTF-8 inside. Thread: any (a record is a value).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "client/transfer/file_server_info.h"
#include "client/transfer/server_text.h"
#include "platform/archive/archive.h"
#include "platform/fs/file_info.h"
#include "platform/result.h"

class OSSFileInfo {
 public:
  static constexpr const char* kClassName = "OSSFileInfo";
  static constexpr uint16_t kSchema = 1;

  OSSFileInfo() = default;  // the reset state
  // Copies every field except m_strLocalFolder, which starts empty.
  OSSFileInfo(const OSSFileInfo& other);
  OSSFileInfo& operator=(const OSSFileInfo& other) { return UpdateFrom(other); }
  virtual ~OSSFileInfo() = default;

  // Every field back to its reset value.
  void Reset();
  // Takes every field of `other` except m_strLocalFolder.
  OSSFileInfo& UpdateFrom(const OSSFileInfo& other);

  // The record's body in the archive form: server and user plain, the plain password
  // protected for the current user.
  void Serialize(platform::archive::Writer& archive) const;
  // Appends the stored fields with the password as it is, in a form of their own:
  // equal records give equal bytes (the archive form differs each time a password is
  // protected). Never stored.
  void AppendComparable(std::string& form) const;
  // Reads a body, its texts plain; a stored password that cannot be unprotected is taken
  // as it stands.
  platform::Result<void> Serialize(platform::archive::Reader& archive);

  // A record as an archive object: its class tag, then its body.
  void WriteObject(platform::archive::Writer& archive) const;
  static platform::Result<OSSFileInfo> ReadObject(platform::archive::Reader& archive);
  // Reads an archive object into this record, which a list of them reads in place (a
  // record copies, never moves); a damaged one leaves it part read.
  platform::Result<void> ReadObjectInto(platform::archive::Reader& archive);

  int32_t m_nFileKind = 0;          // 0 platform file, 2 mark-up PDF of a drawing
  int32_t m_bRegisterOnServer = 1;  // upload asks the status, goes versioned, is registered
  int32_t m_bModified = 0;          // the local copy changed since it was downloaded
  int32_t m_bNeedDownload = 0;      // the progress dialog downloads only these
  int32_t m_nTransferType = 0;      // 1 FTP, 2 object storage, 3 plain address
  int32_t m_nServerPort = 80;       // FTP port of the store
  int32_t m_nFileVer = 0;
  int32_t m_nDirId = 0;
  int32_t m_nPrjId = 0;
  int32_t m_nServerId = 0;
  int32_t m_nFileId = 0;
  int32_t m_nDwgId = 0;
  int32_t m_nSpecialtyId = 0;
  int32_t m_nInsId = 0;
  int32_t m_bFirstMarkup = 0;
  std::string m_strEngineService;
  // Server, user and password: as the page sent them in the records made from its file
  // objects, plain in the monitored ones. DecodedServerOf gives them plain.
  ServerText m_strServer;
  std::string m_strBucket;
  ServerText m_strUserId;
  ServerText m_strPassword;
  std::string m_strLocalPath;
  std::string m_strRemotePath;
  std::string m_strWatchPath;  // key of the monitored list, compared without case
  std::string m_strEditTime;
  std::string m_strOwnerUserId;
  std::string m_strFileName;
  std::string m_strDrawingName;
  std::string m_strDrawingCode;
  std::string m_strPageNum;
  std::string m_strDrawingVer;
  std::string m_strXrefInfo;
  std::string m_strSpecialtyName;
  std::string m_strMakeReadOnly;  // "1": the downloaded copy is made read-only; not stored
  std::string m_strLocalFolder;   // not stored, not copied
  // Not stored: the local copy as the monitored list last knew it (downloaded, uploaded
  // or seen changed); a notice that finds the copy so is no edit.
  std::optional<platform::fs::FileStamp> m_knownStamp;

 private:
  // Gives each stored field, in the archive's order, to `sink` (Int and Text).
  template <class Sink>
  void WriteStoredFields(Sink& sink, const std::string& strPassword) const;
};

// The record's file server with its texts decoded (no display name: a record keeps none).
FileServerInfo DecodedServerOf(const OSSFileInfo& record);
