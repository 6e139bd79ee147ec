/*
 * Pins the stored form of OSSFileInfo and its copying rules. Records go through a Writer and back
 * through a Reader, and the bytes are compared with a golden hex file or with a second writing.
 * SampleRecord supplies the filled record for most tests; it has no password, because a protected
 * password gives different bytes at each write. Passwords are therefore checked by reading them
 * back.
 */
#include "client/transfer/oss_file_info.h"

#include <gtest/gtest.h>

#include <fstream>

#include "client/transfer/stored_password.h"
#include "platform/fs/test_folder.h"
#include "platform/text/encoding.h"
#include "testkit/file_bytes.h"

namespace {

// Sixteen bytes to a line, so that a changed golden file shows a readable difference. 17 bytes
// give one full line and a second with a single pair.
std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The cast matters for the UTF-8 texts: as a signed char, 0xE5 is -27, and shifting it would
    // give a negative index.
    out += kDigits[static_cast<unsigned char>(bytes[i]) >> 4];
    out += kDigits[static_cast<unsigned char>(bytes[i]) & 0x0F];
    out += (i % 16 == 15) ? '\n' : ' ';
  }
  // Ends a partial last line with a newline in place of its space; a full line already has one,
  // and empty input stays empty.
  if (!out.empty() && out.back() == ' ')
    out.back() = '\n';
  return out;
}

std::string Golden(const char* name) {
  return testkit::ReadFileBytes(std::string(ATELION_SOURCE_DIR) + "/client/transfer/testdata/" +
                                name);
}

// A record whose fields all differ, so that the golden bytes show their order.
OSSFileInfo SampleRecord() {
  OSSFileInfo r;
  r.m_nFileKind = 2;
  r.m_bRegisterOnServer = 0;
  r.m_bModified = 1;
  r.m_bNeedDownload = 1;
  r.m_nTransferType = 3;
  r.m_nServerPort = 21;
  r.m_nFileVer = 7;
  r.m_nDirId = 0x11;
  r.m_nPrjId = 0x22;
  r.m_nServerId = 0x33;
  r.m_nFileId = 0x44;
  r.m_nDwgId = 0x55;
  r.m_nInsId = 0x66;
  r.m_bFirstMarkup = 1;
  // Negative on purpose, to show that the sign survives the archive.
  r.m_nSpecialtyId = -1;
  r.m_strEngineService = "http://h/es";
  r.m_strServer = ServerText::Plain("ftp.h");
  r.m_strBucket = "b";
  r.m_strUserId = ServerText::Plain("u");
  r.m_strLocalPath = "D:\\工程\\a.dwg";
  r.m_strRemotePath = "/p/a.dwg";
  r.m_strWatchPath = "d:\\工程\\a.dwg";
  r.m_strEditTime = "2026-12-15 10:00:00";
  r.m_strOwnerUserId = "9";
  r.m_strFileName = "a.dwg";
  r.m_strDrawingName = "平面图";
  r.m_strDrawingCode = "A-1";
  r.m_strPageNum = "3";
  r.m_strDrawingVer = "B";
  r.m_strXrefInfo = "x";
  r.m_strSpecialtyName = "建筑";
  // This field and the folder below are not stored; they are set so that the tests can see them
  // dropped by the archive and treated differently by a copy.
  r.m_strMakeReadOnly = "1";
  r.m_strLocalFolder = "D:\\工程";
  return r;
}

TEST(OSSFileInfoTest, GoldenArchiveOfTheDefaultAndASampleRecord) {
  platform::fs::TestFolder folder;
  platform::archive::Writer writer;
  OSSFileInfo().WriteObject(writer);
  SampleRecord().WriteObject(writer);  // the second record carries only the class reference 0x8001
  // With ATELION_UPDATE_GOLDEN set, the golden file is rewritten from the current output just
  // before the comparison, so such a run accepts whatever the code writes now.
  if (std::getenv("ATELION_UPDATE_GOLDEN")) {
    std::ofstream(std::string(ATELION_SOURCE_DIR) +
                  "/client/transfer/testdata/oss_file_info_two_records.hex")
        << Hex(writer.bytes());
  }
  EXPECT_EQ(Hex(writer.bytes()), Golden("oss_file_info_two_records.hex"));

  // One reader for both records: the second holds only a reference to the class named by the first
  // and cannot be read alone.
  platform::archive::Reader reader(writer.bytes());
  auto first = OSSFileInfo::ReadObject(reader);
  auto second = OSSFileInfo::ReadObject(reader);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(reader.at_end());
  // These two have reset values other than 0, so they show that the values were really written and
  // read.
  EXPECT_EQ(first.value().m_bRegisterOnServer, 1);
  EXPECT_EQ(first.value().m_nServerPort, 80);

  OSSFileInfo expected = SampleRecord();
  const OSSFileInfo& back = second.value();
  EXPECT_EQ(back.m_nInsId, expected.m_nInsId);
  EXPECT_EQ(back.m_nSpecialtyId, -1);
  EXPECT_EQ(back.m_strLocalPath, expected.m_strLocalPath);
  EXPECT_EQ(back.m_strSpecialtyName, expected.m_strSpecialtyName);
  EXPECT_EQ(back.m_strMakeReadOnly, "");
  EXPECT_EQ(back.m_strLocalFolder, "");
  // Everything that is stored comes back: writing the read record gives the same bytes.
  platform::archive::Writer again;
  first.value().WriteObject(again);
  back.WriteObject(again);
  EXPECT_EQ(again.bytes(), writer.bytes());
}

TEST(OSSFileInfoTest, PasswordIsStoredProtectedAndClearArchivesStillRead) {
  platform::fs::TestFolder folder;
  OSSFileInfo record;
  record.m_strPassword = ServerText::Plain("s3cret-密码");
  platform::archive::Writer writer;
  record.WriteObject(writer);
  // Looks for the clear text as UTF-8; the next check looks for it with a zero byte after each
  // character, as UTF-16 would hold it.
  EXPECT_EQ(writer.bytes().find("s3cret"), std::string::npos);
  // The length 6 is given because the text contains NULs, which would otherwise end it after the
  // "s". The escape is written \000 so that the digit 3 after it stays a character of its own.
  EXPECT_EQ(writer.bytes().find(std::string("s\0003\0c\0", 6)), std::string::npos);

  platform::archive::Reader reader(writer.bytes());
  auto back = OSSFileInfo::ReadObject(reader);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value().m_strPassword, ServerText::Plain("s3cret-密码"));

  // An archive that holds the password in the clear reads it as it stands.
  EXPECT_EQ(UnprotectStoredPassword("plain-old"), "plain-old");
  // Another user's key does not open it: the stored text is kept.
  std::string stored = ProtectStoredPassword("s3cret");
  ::setenv("ATELION_USER", "someone-else", 1);
  EXPECT_EQ(UnprotectStoredPassword(stored), stored);
}

// The page's texts come base64-encoded over code page 936; a record made from them keeps
// them so, and the archive stores them plain like those of a monitored record.
TEST(OSSFileInfoTest, TextsAsThePageSentThemAreStoredPlain) {
  platform::fs::TestFolder folder;
  const std::string host = "文件.example.test";
  // The page's encoding works on code page 936 bytes, so the UTF-8 host is converted before it is
  // encoded.
  const std::string host936 = platform::text::utf8_to_ansi(host).text;
  const auto sent = platform::text::Base64Text::encode(host936);
  const ServerText asSent = ServerText::AsSent(sent);
  const ServerText plain = ServerText::Plain(host);
  EXPECT_EQ(asSent.plain(), host);
  EXPECT_EQ(asSent.sent(), sent);
  EXPECT_EQ(plain.plain(), host);
  EXPECT_EQ(plain.sent(), sent);
  // Both convert to the same plain and sent texts, yet they are unequal: the comparison also tells
  // which form is held.
  EXPECT_NE(asSent, plain);

  // Without passwords (sealed anew at each write) the archive bytes are the same.
  OSSFileInfo fromPage = SampleRecord();
  // Plain ASCII has the same bytes in UTF-8 and code page 936, so no conversion is needed here.
  fromPage.m_strServer = ServerText::AsSent(platform::text::Base64Text::encode("ftp.h"));
  fromPage.m_strUserId = ServerText::AsSent(platform::text::Base64Text::encode("u"));
  platform::archive::Writer pageArchive, monitoredArchive;
  // Serialize writes the body alone, without a class tag, and so it is read back below with the
  // matching Serialize, not with ReadObject.
  fromPage.Serialize(pageArchive);
  SampleRecord().Serialize(monitoredArchive);
  EXPECT_EQ(Hex(pageArchive.bytes()), Hex(monitoredArchive.bytes()));

  fromPage.m_strPassword = ServerText::AsSent(platform::text::Base64Text::encode("p-1"));
  platform::archive::Writer withPassword;
  fromPage.Serialize(withPassword);
  platform::archive::Reader reader(withPassword.bytes());
  OSSFileInfo back;
  ASSERT_TRUE(back.Serialize(reader).ok());
  // Whatever form was written, a record that has been read holds plain texts.
  EXPECT_EQ(back.m_strServer, ServerText::Plain("ftp.h"));
  EXPECT_EQ(back.m_strUserId, ServerText::Plain("u"));
  EXPECT_EQ(back.m_strPassword, ServerText::Plain("p-1"));
}

TEST(OSSFileInfoTest, CopyAndUpdateLeaveTheLocalFolder) {
  OSSFileInfo source = SampleRecord();
  OSSFileInfo copy(source);
  EXPECT_EQ(copy.m_strFileName, "a.dwg");
  EXPECT_EQ(copy.m_strMakeReadOnly, "1");
  EXPECT_EQ(copy.m_strLocalFolder, "");

  OSSFileInfo target;
  target.m_strLocalFolder = "kept";
  target.UpdateFrom(source);
  EXPECT_EQ(target.m_nFileId, 0x44);
  EXPECT_EQ(target.m_strLocalFolder, "kept");
  // Updating a record from itself must leave it whole.
  target.UpdateFrom(target);
  EXPECT_EQ(target.m_nFileId, 0x44);

  target.Reset();
  EXPECT_EQ(target.m_nFileId, 0);
  EXPECT_EQ(target.m_nServerPort, 80);
  EXPECT_EQ(target.m_bRegisterOnServer, 1);
  // Reset empties the folder that UpdateFrom had kept.
  EXPECT_EQ(target.m_strLocalFolder, "");
}

TEST(OSSFileInfoTest, DamagedArchivesAreRefused) {
  platform::fs::TestFolder folder;
  platform::archive::Writer writer;
  SampleRecord().WriteObject(writer);
  const std::string& bytes = writer.bytes();
  // Tries every proper prefix, from no bytes to all but the last, so a cut at any point must be
  // reported and not taken for a shorter record.
  for (size_t size = 0; size < bytes.size(); ++size) {
    platform::archive::Reader reader(std::string_view(bytes).substr(0, size));
    EXPECT_FALSE(OSSFileInfo::ReadObject(reader).ok()) << size;
  }
  std::string other_class = bytes;
  // Byte 6 is the first letter of the class name. Changing it keeps all lengths as they were, so
  // the name alone causes the refusal.
  other_class[6] = 'X';  // "XSSFileInfo"
  platform::archive::Reader reader(other_class);
  auto result = OSSFileInfo::ReadObject(reader);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, platform::archive::kArchiveBadClass);
}

}  // namespace
