// Drawings read from a file keep their tags as views into the file's bytes, in their
// database's store: what is read must not depend on the text passed in, must read the same
// through every accessor, and must survive edits and copies into other databases.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/cad/base/status.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/refs/block_insert.h"
#include "platform/cad/test_support.h"

namespace platform::cad {
namespace {

std::unique_ptr<Entity> line(double x, std::string_view layer) {
  return new_entity("LINE", {{100, "AcDbEntity"},
                             {8, std::string(layer)},
                             {100, "AcDbLine"},
                             dxf::real_tag(10, x),
                             dxf::real_tag(20, 0.1),
                             dxf::real_tag(30, 0),
                             dxf::real_tag(11, x + 5.5),
                             dxf::real_tag(21, 3.25),
                             dxf::real_tag(31, 0)});
}

std::unique_ptr<Entity> text(double x, std::string_view contents) {
  return new_entity("TEXT", {{100, "AcDbEntity"},
                             {8, "0"},
                             {100, "AcDbText"},
                             dxf::real_tag(10, x),
                             dxf::real_tag(20, 2),
                             dxf::real_tag(30, 0),
                             dxf::real_tag(40, 2.5),
                             {1, std::string(contents)},
                             {100, "AcDbText"}});
}

// A drawing of `count` entities in turn lines on a Chinese layer and Chinese texts, as
// DXF text (code page 936, so its texts are decoded when read).
std::string drawing_text(int count) {
  std::unique_ptr<Database> db = Database::create_default();
  EXPECT_TRUE(db->add_layer("图层").ok());
  for (int i = 0; i < count; ++i) {
    Result<ObjectId> added = db->append_entity(i % 2 == 0 ? line(i * 10.123456789, "图层")
                                                          : text(i, "文字 " + std::to_string(i)));
    EXPECT_TRUE(added.ok());
  }
  return db->to_dxf_text();
}

// Every object's tags as the views give them, before anything copies them.
std::vector<std::vector<dxf::Tag>> tags_through_views(const Database& db) {
  std::vector<std::vector<dxf::Tag>> all;
  for (size_t i = 0; i < db.object_count(); ++i) {
    const DbObject* object = db.object(db.id_at(i));
    std::vector<dxf::Tag> tags;
    for (size_t t = 0; t < object->tag_count(); ++t)
      tags.push_back(dxf::Tag{object->tag_code(t), std::string(object->tag_value(t))});
    all.push_back(std::move(tags));
  }
  return all;
}

TEST(StoredTagsTest, DrawingOutlivesItsTextAndReadsTheSameThroughEveryAccessor) {
  const std::string written = drawing_text(6);
  // The text read goes away (and its bytes are overwritten first): nothing may refer to it.
  // A byte order mark in front is dropped.
  for (const std::string& prefix : {std::string(), std::string("\xEF\xBB\xBF")}) {
    SCOPED_TRACE(prefix.empty() ? "plain" : "with a byte order mark");
    Database db;
    {
      auto content = std::make_unique<std::string>(prefix + written);
      ASSERT_TRUE(db.read_dxf_text(*content).ok());
      content->assign(content->size(), 'x');
    }
    EXPECT_EQ(db.to_dxf_text(), written);
    std::vector<std::vector<dxf::Tag>> viewed = tags_through_views(db);
    for (size_t i = 0; i < db.object_count(); ++i)
      EXPECT_EQ(db.object(db.id_at(i))->tags(), viewed[i]) << "object " << i;
    // Once copied, the views read the copies, and the drawing writes the same.
    EXPECT_EQ(tags_through_views(db), viewed);
    EXPECT_EQ(db.to_dxf_text(), written);

    std::vector<ObjectId> entities = db.model_space()->live_entities();
    ASSERT_EQ(entities.size(), 6u);
    EXPECT_EQ(db.object_as<Line>(entities[0])->layer(), "图层");
    EXPECT_EQ(db.object_as<Line>(entities[2])->start_point(), (Point3d{2 * 10.123456789, 0.1, 0}));
    EXPECT_EQ(db.object_as<Text>(entities[5])->text_string(), "文字 5");
  }
}

TEST(StoredTagsTest, ChangedObjectKeepsItsOtherTagsAndOthersStayAsRead) {
  Database db;
  ASSERT_TRUE(db.read_dxf_text(drawing_text(4)).ok());
  std::vector<ObjectId> entities = db.model_space()->live_entities();
  auto* first = db.object_as<Line>(entities[0]);
  auto* second = db.object_as<Text>(entities[1]);
  const std::vector<dxf::Tag> second_before = tags_through_views(db)[entities[1].serial() - 1];
  Point3d end = first->end_point();

  first->set_layer("0");
  second->set_text_string("新 文字");
  EXPECT_EQ(first->layer(), "0");
  EXPECT_EQ(first->end_point(), end);
  EXPECT_EQ(second->text_string(), "新 文字");
  std::vector<dxf::Tag> second_after = second->tags();
  ASSERT_EQ(second_after.size(), second_before.size());
  for (size_t i = 0; i < second_after.size(); ++i) {
    if (second_after[i].code != 1) {
      EXPECT_EQ(second_after[i], second_before[i]);
    }
  }
  EXPECT_EQ(db.object_as<Line>(entities[2])->layer(), "图层") << "an object not changed";

  Database again;
  ASSERT_TRUE(again.read_dxf_text(db.to_dxf_text()).ok());
  std::vector<ObjectId> reread = again.model_space()->live_entities();
  EXPECT_EQ(again.object_as<Line>(reread[0])->layer(), "0");
  EXPECT_EQ(again.object_as<Text>(reread[1])->text_string(), "新 文字");
  EXPECT_EQ(again.object_as<Line>(reread[2])->layer(), "图层");
}

TEST(StoredTagsTest, CopiesOutliveTheDatabaseTheyCameFrom) {
  std::unique_ptr<Database> host = Database::create_default();
  std::unique_ptr<Database> window;
  {
    Database side;
    ASSERT_TRUE(side.read_dxf_text(drawing_text(4)).ok());
    ASSERT_TRUE(insert_database(*host, "SIDE", side).ok());
    Result<std::unique_ptr<Database>> written =
        wblock(side, side.model_space()->live_entities(), Point3d{});
    ASSERT_TRUE(written.ok());
    window = std::move(written.value());
  }
  for (Database* db : {host.get(), window.get()}) {
    Database again;
    ASSERT_TRUE(again.read_dxf_text(db->to_dxf_text()).ok());
    EXPECT_EQ(again.to_dxf_text(), db->to_dxf_text());
    EXPECT_NE(again.layer("图层"), nullptr);
  }
  std::vector<ObjectId> copied = window->model_space()->live_entities();
  ASSERT_EQ(copied.size(), 4u);
  EXPECT_EQ(window->object_as<Text>(copied[3])->text_string(), "文字 3");
  EXPECT_EQ(window->object_as<Line>(copied[2])->layer(), "图层");
}

// Large enough for the file's bytes and the store to be mapped blocks and for the handle
// index to grow past what the reader reserved.
TEST(StoredTagsTest, LargeDrawingFromFileWritesBackTheSameTextWhenReadAgainInPlace) {
  const int kEntities = 40000;
  const std::string written = drawing_text(kEntities);
  ASSERT_GT(written.size(), size_t{4} << 20);
  testing::TempFolder folder;
  testing::write_text(folder / "large.dxf", written);
  Database db;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first read" : "read again into the same database");
    Result<void> read = db.read_dxf_file(folder / "large.dxf");
    ASSERT_TRUE(read.ok()) << read.error().message;
    std::vector<ObjectId> entities = db.model_space()->live_entities();
    ASSERT_EQ(entities.size(), static_cast<size_t>(kEntities));
    for (ObjectId id : entities)
      ASSERT_EQ(db.lookup(db.object(id)->handle()), id);
    EXPECT_EQ(db.object_as<Text>(entities.back())->text_string(),
              "文字 " + std::to_string(kEntities - 1));
    EXPECT_TRUE(db.to_dxf_text() == written) << "compared whole, not printed: megabytes";
  }
}

// A file is read piece by piece; whatever it holds, it must read as its whole text reads:
// lines across pieces, a value longer than a piece, damage far into the file.
TEST(StoredTagsTest, FileReadInPiecesGivesWhatItsWholeTextGives) {
  const std::string drawing = drawing_text(30000);
  ASSERT_GT(drawing.size(), size_t{3} << 20);
  std::unique_ptr<Database> with_long = Database::create_default();
  ASSERT_TRUE(with_long->append_entity(text(0, std::string(size_t{3} << 20, 'a'))).ok());
  const std::string long_value = with_long->to_dxf_text();
  const size_t far = drawing.find('\n', size_t{2} << 20) + 1;  // a line start past a piece
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"a drawing", drawing},
      {"a value longer than a piece", long_value},
      {"a NUL byte far in", drawing.substr(0, far) + '\0' + drawing.substr(far)},
      {"cut far in", drawing.substr(0, far + 3)},
      {"a garbled number far in", drawing.substr(0, far) + " 10\nx\n" + drawing.substr(far)},
  };
  testing::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::write_text(folder / "drawing.dxf", c.content);
    Database from_text;
    Result<void> text_read = from_text.read_dxf_text(c.content);
    Database from_file;
    Result<void> file_read = from_file.read_dxf_file(folder / "drawing.dxf");
    ASSERT_EQ(file_read.ok(), text_read.ok());
    if (text_read.ok()) {
      // Compared whole, not printed: the texts are megabytes.
      EXPECT_TRUE(from_file.to_dxf_text() == from_text.to_dxf_text());
      EXPECT_TRUE(from_file.to_dxf_text() == c.content);
      continue;
    }
    EXPECT_EQ(file_read.error().code, kStatusMalformedDxf);
    EXPECT_EQ(file_read.error().code, text_read.error().code);
    EXPECT_EQ(file_read.error().message,
              (folder / "drawing.dxf").string() + ": " + text_read.error().message);
  }
}

}  // namespace
}  // namespace platform::cad
