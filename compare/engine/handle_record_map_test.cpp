#include "compare/engine/handle_record_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/entities/entity.h"

namespace cad = platform::cad;

namespace {

// A line appended to the database and opened for read, as the reader files entities.
const cad::Entity* OpenLine(cad::Database& db) {
  platform::Result<cad::ObjectId> id = db.append_entity(cad::new_entity(
      "LINE", {{100, "AcDbEntity"}, {8, "0"}, {100, "AcDbLine"}, {10, "0.0"}, {20, "0.0"}}));
  EXPECT_TRUE(id.ok());
  platform::Result<cad::Entity*> opened = db.open<cad::Entity>(id.value(), cad::OpenMode::kForRead);
  EXPECT_TRUE(opened.ok());
  return opened.value();
}

std::vector<std::string> Handles(const HandleRecordMap& map) {
  std::vector<std::string> out;
  for (const auto& [handle, record] : map)
    out.push_back(handle);
  return out;
}

}  // namespace

// Records filed after the map was looked at are sorted in; of a handle filed twice, before
// or after the look, the first record stays and the later one's entity is closed.
TEST(HandleRecordMapTest, LaterFilingsSortInAndRepeatedHandlesKeepTheFirstRecord) {
  std::unique_ptr<cad::Database> db = cad::Database::create_default();
  const cad::Entity* first = OpenLine(*db);
  const cad::Entity* second = OpenLine(*db);
  const cad::Entity* third = OpenLine(*db);
  const cad::Entity* fourth = OpenLine(*db);
  ASSERT_EQ(4u, db->open_object_count());

  HandleRecordMap map;
  map.File("B", {first, kKindLine});
  map.File("1F", {second, kKindLine});
  EXPECT_EQ((std::vector<std::string>{"1F", "B"}), Handles(map));
  map.File("B", {third, kKindLine});
  map.File("A", {fourth, kKindLine});
  EXPECT_EQ((std::vector<std::string>{"1F", "A", "B"}), Handles(map));
  EXPECT_EQ(first, map.at("B").m_pEntity);
  EXPECT_EQ(0, third->open_readers());
  EXPECT_EQ(3u, db->open_object_count());
  EXPECT_THROW(map.at("C"), std::out_of_range);

  map.CloseAll();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(0u, db->open_object_count());
}

// Texts order as plain text whatever their length: short ones through a numeric key, and
// all of a map's texts as text once one is too long for the key.
TEST(HandleRecordMapTest, HandlesOrderAsPlainTextOfAnyLength) {
  const std::vector<std::vector<std::string>> filings = {
      {"A", "1F", "10", "1", "9", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFF", "100000000", "2"},
      {"B", "12345678901234567", "1234567890123456", "1", "A0", "A"},
  };
  for (const std::vector<std::string>& filed : filings) {
    SCOPED_TRACE(filed.front());
    HandleRecordMap map;
    for (const std::string& handle : filed)
      map.File(handle, {nullptr, kKindLine});
    map.File(filed.front(), {nullptr, kKindCircle});  // a repeat keeps the first record
    std::vector<std::string> expected = filed;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Handles(map));
    EXPECT_EQ(kKindLine, map.at(filed.front()).m_nType);
  }
}
