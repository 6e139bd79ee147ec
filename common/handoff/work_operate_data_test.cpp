/*
 * Checks the command record as bytes in memory, since other processes read it by offset. The cases
 * cover construction over dirty storage, texts at the exact limit of their field, the code page
 * form of a path, and payloads that must be refused. Texts are written with SetRecordText and read
 * back with GetRecordText, so the two are tested as a pair.
 */
#include "common/handoff/work_operate_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Reads by byte offset instead of by member name, so a field that moved would be noticed. The
// memcpy avoids any demand on alignment, which a packed record does not promise.
int32_t IntAt(const WorkOperateData& record, size_t offset) {
  int32_t value;
  std::memcpy(&value, reinterpret_cast<const char*>(&record) + offset, sizeof value);
  return value;
}

TEST(WorkOperateDataTest, ConstructionSetsTheInitialValuesOnAZeroedRecord) {
  // Fill the storage with garbage first: construction must not leave any of it.
  alignas(WorkOperateData) unsigned char storage[sizeof(WorkOperateData)];
  // 0xAB is neither 0 nor part of -1, so any byte the constructor missed shows up in the checks
  // below.
  std::memset(storage, 0xAB, sizeof storage);
  auto* record = new (storage) WorkOperateData();
  EXPECT_EQ(IntAt(*record, 0), 0);
  for (size_t offset : {4u, 8u, 2080u, 2084u, 2088u})
    EXPECT_EQ(IntAt(*record, offset), -1) << offset;
  for (size_t i = 0; i < sizeof storage; ++i) {
    // The integers lie in bytes 0 to 11 and 2080 to 2091. All the other bytes belong to text
    // fields or the reserved one and must be zero.
    bool integer = i < 12 || (i >= 2080 && i < 2092);
    if (!integer) {
      ASSERT_EQ(storage[i], 0) << "byte " << i;
    }
  }
}

TEST(WorkOperateDataTest, SetRecordTextFitsOrRefusesWithoutCutting) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    int code;
  } const cases[] = {
      {"2,047 bytes fit", std::string(2047, 'a'), true, 0},
      {"2,048 bytes do not", std::string(2048, 'a'), false, kRecordTextTooLong},
      {"1,023 Chinese characters fit (2 bytes each)",
       [] {
         std::string s;
         // 1,023 characters of two bytes are 2,046, and the terminator makes 2,047 of 2,048.
         for (int i = 0; i < 1023; ++i)
           s += "图";
         return s;
       }(),
       true, 0},
      {"1,024 Chinese characters do not",
       [] {
         std::string s;
         // 1,024 characters fill all 2,048 bytes and leave no room for the terminator.
         for (int i = 0; i < 1024; ++i)
           s += "图";
         return s;
       }(),
       false, kRecordTextTooLong},
      {"not representable in code page 936", "C:\\\xED\x95\x9C.dwg", false, kRecordTextNotAnsi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkOperateData record;
    // Copies the terminator too. The old text must still be there after a refusal, which shows
    // that nothing was written in part.
    std::memcpy(record.szPath, "old", 4);
    auto result = SetRecordText(record.szPath, c.text);
    ASSERT_EQ(result.ok(), c.ok);
    if (c.ok) {
      auto back = GetRecordText(record.szPath);
      ASSERT_TRUE(back.ok());
      EXPECT_EQ(back.value(), c.text);
    } else {
      EXPECT_EQ(result.error().code, c.code);
      EXPECT_STREQ(record.szPath, "old");
    }
  }
  WorkOperateData record;
  // The field has 20 bytes, so 19 digits and the terminator just fit and 20 digits do not.
  EXPECT_TRUE(SetRecordText(record.szArg, std::string(19, '7')).ok());
  EXPECT_FALSE(SetRecordText(record.szArg, std::string(20, '7')).ok());
}

TEST(WorkOperateDataTest, TextsTravelAsCodePage936) {
  WorkOperateData record;
  ASSERT_TRUE(SetRecordText(record.szPath, "D:\\工程\\图.dwg").ok());
  // Each Chinese character becomes two bytes, while the ASCII characters of the path stay single
  // bytes.
  EXPECT_EQ(std::string(record.szPath), "D:\\\xB9\xA4\xB3\xCC\\\xCD\xBC.dwg");
}

TEST(WorkOperateDataTest, ReadRefusesWrongSizesAndUnterminatedTexts) {
  WorkOperateData sent;
  sent.nCmd = 1;
  sent.nFileId = 42;
  ASSERT_TRUE(SetRecordText(sent.szPath, "C:\\a.dwg").ok());

  auto good = ReadWorkOperateData(&sent, kWorkOperateDataSize);
  ASSERT_TRUE(good.ok());
  // Compares the whole record, including the reserved bytes and those behind the texts.
  EXPECT_EQ(std::memcmp(&good.value(), &sent, sizeof sent), 0);

  // An empty payload, then one byte too few and one too many around 4,160.
  for (size_t size : {0u, 4159u, 4161u}) {
    auto bad = ReadWorkOperateData(&sent, size);
    ASSERT_FALSE(bad.ok()) << size;
    EXPECT_EQ(bad.error().code, kRecordWrongSize);
  }
  EXPECT_FALSE(ReadWorkOperateData(nullptr, kWorkOperateDataSize).ok());

  // A heap block of exactly the record's size, so AddressSanitizer sees any read past it.
  for (size_t offset : {offsetof(WorkOperateData, szPath), offsetof(WorkOperateData, szArg),
                        offsetof(WorkOperateData, szText)}) {
    SCOPED_TRACE(offset);
    auto bytes = std::make_unique<char[]>(kWorkOperateDataSize);
    std::memcpy(bytes.get(), &sent, kWorkOperateDataSize);
    size_t size = offset == offsetof(WorkOperateData, szArg) ? 20 : 2048;
    // Fills just this one field to its last byte, so its terminator is gone while the other two
    // texts stay valid. Each field's check is thus tested on its own.
    std::memset(bytes.get() + offset, 'x', size);
    auto bad = ReadWorkOperateData(bytes.get(), kWorkOperateDataSize);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().code, kRecordTextUnterminated);
  }

  char unterminated[20];
  std::memset(unterminated, 'x', sizeof unterminated);
  EXPECT_FALSE(GetRecordText(unterminated).ok());
}

}  // namespace
