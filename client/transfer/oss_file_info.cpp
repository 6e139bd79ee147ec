/*
 * Copies, stores, reads back and compares the record of one file. Copy construction, assignment
 * and Reset all go through UpdateFrom, which leaves the local folder alone. One template,
 * WriteStoredFields, gives the stored fields in a fixed order to a sink, so the archive form and
 * the comparable form cannot drift apart. The reading Serialize repeats that order by hand, and
 * the two must be changed together.
 */
#include "client/transfer/oss_file_info.h"

#include <cstring>

#include "client/transfer/stored_password.h"

OSSFileInfo::OSSFileInfo(const OSSFileInfo& other) {
  UpdateFrom(other);
}

void OSSFileInfo::Reset() {
  *this = OSSFileInfo();
  // The assignment above runs UpdateFrom, which keeps the target's folder, so it has to be cleared
  // separately.
  m_strLocalFolder.clear();
}

// Fields are listed by hand and every copy of a record passes through here, so a field added to
// the class but not to this list is silently lost on copying.
OSSFileInfo& OSSFileInfo::UpdateFrom(const OSSFileInfo& other) {
  if (this == &other)
    return *this;
  std::string local_folder = std::move(m_strLocalFolder);
  m_nFileKind = other.m_nFileKind;
  m_bRegisterOnServer = other.m_bRegisterOnServer;
  m_bModified = other.m_bModified;
  m_bNeedDownload = other.m_bNeedDownload;
  m_nTransferType = other.m_nTransferType;
  m_nServerPort = other.m_nServerPort;
  m_nFileVer = other.m_nFileVer;
  m_nDirId = other.m_nDirId;
  m_nPrjId = other.m_nPrjId;
  m_nServerId = other.m_nServerId;
  m_nFileId = other.m_nFileId;
  m_nDwgId = other.m_nDwgId;
  m_nSpecialtyId = other.m_nSpecialtyId;
  m_nInsId = other.m_nInsId;
  m_bFirstMarkup = other.m_bFirstMarkup;
  m_strEngineService = other.m_strEngineService;
  m_strServer = other.m_strServer;
  m_strBucket = other.m_strBucket;
  m_strUserId = other.m_strUserId;
  m_strPassword = other.m_strPassword;
  m_strLocalPath = other.m_strLocalPath;
  m_strRemotePath = other.m_strRemotePath;
  m_strWatchPath = other.m_strWatchPath;
  m_strEditTime = other.m_strEditTime;
  m_strOwnerUserId = other.m_strOwnerUserId;
  m_strFileName = other.m_strFileName;
  m_strDrawingName = other.m_strDrawingName;
  m_strDrawingCode = other.m_strDrawingCode;
  m_strPageNum = other.m_strPageNum;
  m_strDrawingVer = other.m_strDrawingVer;
  m_strXrefInfo = other.m_strXrefInfo;
  m_strSpecialtyName = other.m_strSpecialtyName;
  m_strMakeReadOnly = other.m_strMakeReadOnly;
  // Copied like m_strMakeReadOnly, although neither is stored: a copy still knows the state of the
  // local file.
  m_knownStamp = other.m_knownStamp;
  m_strLocalFolder = std::move(local_folder);
  return *this;
}

namespace {

struct ArchiveSink {
  platform::archive::Writer& archive;
  void Int(int32_t value) { archive.WriteInt32(value); }
  void Text(const std::string& text) { archive.WriteString(text); }
};

// Lengths and bytes as they are in memory: only compared, within one process. A record
// is measured first and then copied in at once, a list's form being many records long.
struct ComparableSizer {
  size_t bytes = 0;
  void Int(int32_t value) { bytes += sizeof value; }
  // Must count exactly what ComparableSink::Text writes, since the buffer is sized from this sum.
  // With an 8-byte size_t, "b" counts 9.
  void Text(const std::string& text) { bytes += sizeof(size_t) + text.size(); }
};

// Writes without a bounds check; the caller must have sized the buffer with ComparableSizer over
// the same fields.
struct ComparableSink {
  char* out;
  void Put(const void* bytes, size_t count) {
    std::memcpy(out, bytes, count);
    out += count;
  }
  void Int(int32_t value) { Put(&value, sizeof value); }
  // The length goes first so that neighbouring texts cannot run together: "ab", "c" and "a", "bc"
  // would otherwise give the same bytes.
  void Text(const std::string& text) {
    const size_t length = text.size();
    Put(&length, sizeof length);
    Put(text.data(), length);
  }
};

}  // namespace

// The password is a parameter because the two forms differ in it: the archive takes it protected,
// the comparison plain.
template <class Sink>
void OSSFileInfo::WriteStoredFields(Sink& sink, const std::string& strPassword) const {
  // Named copies, because the text loop below takes their addresses.
  const std::string server = m_strServer.plain();
  const std::string user = m_strUserId.plain();
  // The order is the stored format. m_nInsId fills slots 13 and 14; dropping the repeat would
  // shift m_bFirstMarkup and all the texts after it.
  for (int32_t value : {m_nFileKind, m_bRegisterOnServer, m_bModified, m_bNeedDownload,
                        m_nTransferType, m_nServerPort, m_nFileVer, m_nDirId, m_nPrjId, m_nServerId,
                        m_nFileId, m_nDwgId, m_nInsId, m_nInsId, m_bFirstMarkup}) {
    sink.Int(value);
  }
  for (const std::string* text :
       {&m_strEngineService, &server, &m_strBucket, &user, &strPassword, &m_strLocalPath,
        &m_strRemotePath, &m_strWatchPath, &m_strEditTime, &m_strOwnerUserId, &m_strFileName,
        &m_strDrawingName, &m_strDrawingCode, &m_strPageNum, &m_strDrawingVer, &m_strXrefInfo}) {
    sink.Text(*text);
  }
  // The specialty pair follows the 16 texts instead of joining the loops, and the reader expects
  // it there.
  sink.Int(m_nSpecialtyId);
  sink.Text(m_strSpecialtyName);
}

void OSSFileInfo::Serialize(platform::archive::Writer& archive) const {
  ArchiveSink sink{archive};
  WriteStoredFields(sink, ProtectStoredPassword(m_strPassword.plain()));
}

// Runs the same fields twice, first to measure and then to copy, with one password text for both
// passes. If all texts are empty and size_t has 8 bytes, a record takes 16 × 4 + 17 × 8 = 200
// bytes.
void OSSFileInfo::AppendComparable(std::string& form) const {
  ComparableSizer sizer;
  const std::string password = m_strPassword.plain();
  WriteStoredFields(sizer, password);
  const size_t at = form.size();
  form.resize(at + sizer.bytes);
  // The pointer is taken after the resize, which may move the buffer; `at` skips what the caller
  // had already collected.
  ComparableSink sink{form.data() + at};
  WriteStoredFields(sink, password);
}

// Stops at the first failed read and returns its error; the fields read until then keep their new
// values.
platform::Result<void> OSSFileInfo::Serialize(platform::archive::Reader& archive) {
  // The 14th integer slot repeats m_nInsId; the later one wins.
  for (int32_t* value :
       {&m_nFileKind, &m_bRegisterOnServer, &m_bModified, &m_bNeedDownload, &m_nTransferType,
        &m_nServerPort, &m_nFileVer, &m_nDirId, &m_nPrjId, &m_nServerId, &m_nFileId, &m_nDwgId,
        &m_nInsId, &m_nInsId, &m_bFirstMarkup}) {
    auto read = archive.ReadInt32();
    if (!read.ok())
      return read.error();
    *value = read.value();
  }
  std::string server, user, password;
  for (std::string* text :
       {&m_strEngineService, &server, &m_strBucket, &user, &password, &m_strLocalPath,
        &m_strRemotePath, &m_strWatchPath, &m_strEditTime, &m_strOwnerUserId, &m_strFileName,
        &m_strDrawingName, &m_strDrawingCode, &m_strPageNum, &m_strDrawingVer, &m_strXrefInfo}) {
    auto read = archive.ReadString();
    if (!read.ok())
      return read.error();
    *text = std::move(read.value());
  }
  // Marked as plain, so that a later plain() does not try to decode them again.
  m_strServer = ServerText::Plain(std::move(server));
  m_strUserId = ServerText::Plain(std::move(user));
  m_strPassword = ServerText::Plain(UnprotectStoredPassword(password));
  auto specialty = archive.ReadInt32();
  if (!specialty.ok())
    return specialty.error();
  m_nSpecialtyId = specialty.value();
  auto name = archive.ReadString();
  if (!name.ok())
    return name.error();
  m_strSpecialtyName = std::move(name.value());
  // Not in the archive, so a record that is read in place must not keep the value from its earlier
  // use.
  m_strMakeReadOnly.clear();
  return platform::Success{};
}

void OSSFileInfo::WriteObject(platform::archive::Writer& archive) const {
  archive.WriteClassTag(kClassName, kSchema);
  Serialize(archive);
}

platform::Result<OSSFileInfo> OSSFileInfo::ReadObject(platform::archive::Reader& archive) {
  OSSFileInfo record;
  auto read = record.ReadObjectInto(archive);
  if (!read.ok())
    return read.error();
  return record;
}

// The tag is checked first, so an object of another class or schema is refused before any field
// changes.
platform::Result<void> OSSFileInfo::ReadObjectInto(platform::archive::Reader& archive) {
  ATELION_RETURN_IF_ERROR(archive.ReadClassTag(kClassName, kSchema));
  return Serialize(archive);
}

FileServerInfo DecodedServerOf(const OSSFileInfo& record) {
  FileServerInfo server;
  server.nTransferType = record.m_nTransferType;
  server.strServer = record.m_strServer.plain();
  server.strBucket = record.m_strBucket;
  server.strUser = record.m_strUserId.plain();
  server.strPassword = record.m_strPassword.plain();
  server.nPort = record.m_nServerPort;
  server.nServerId = record.m_nServerId;
  server.strEngineService = record.m_strEngineService;
  return server;
}
