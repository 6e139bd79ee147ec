/*
 * Checks the text form of a hive without touching a file: trees built in memory go through
 * serialize_hive and back through parse_hive, and hand-written texts go straight to the parser.
 * The first two tests look at what must survive the way out and back, names byte for byte and data
 * with zero bytes in it. The last one feeds texts with one damage each, and every one must end in
 * kErrorRegistryCorrupt rather than in a partly read tree.
 */
#include "platform/registry/hive.h"

#include <gtest/gtest.h>

namespace platform::registry {
namespace {

Value bytes_value(ValueType type, std::string_view bytes) {
  return Value{type, std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

TEST(HiveFileTest, KeepsAwkwardNamesAndDataThroughTheFile) {
  KeyNode root;
  // The explicit length 5 keeps the zero byte; a plain "root\0" literal would end at it when
  // turned into a std::string.
  root.values.push_back({"", bytes_value(ValueType::kSz, std::string("root\0", 5))});
  KeyNode& key = root.make({"Software", "Name with spaces", "100% @home", "图纸"}, nullptr);
  key.values.push_back({"", bytes_value(ValueType::kSz, std::string("default\0", 8))});
  key.values.push_back({"a\\b c", bytes_value(ValueType::kBinary, std::string("\0\n\xff", 3))});
  key.values.push_back({"@", bytes_value(ValueType::kDword, std::string("\x01\0\0\0", 4))});
  key.values.push_back({"line\nbreak\ttab%", bytes_value(ValueType::kExpandSz, "")});
  key.values.push_back({"odd type", bytes_value(static_cast<ValueType>(0xFFFFFFFFu), "x")});
  // `key` stays valid while the tree grows: each node is owned through a unique_ptr, so adding a
  // sibling moves none of them.
  root.make({"Software", "Empty"}, nullptr);

  std::string text = serialize_hive(root);
  Result<KeyNode> parsed = parse_hive(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message << "\n" << text;
  EXPECT_EQ(serialize_hive(parsed.value()), text);

  KeyNode* back = parsed.value().find({"SOFTWARE", "name WITH spaces", "100% @HOME", "图纸"});
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->values.size(), key.values.size());
  // Equal texts alone would not show a loss in serialize_hive, since both texts would lack the
  // same thing. Comparing with the tree built above does.
  for (size_t i = 0; i < key.values.size(); ++i) {
    EXPECT_EQ(back->values[i].name, key.values[i].name);
    EXPECT_EQ(back->values[i].value, key.values[i].value);
  }
  EXPECT_NE(parsed.value().find({"Software", "Empty"}), nullptr);
  EXPECT_EQ(parsed.value().values.at(0).value, root.values.at(0).value);
}

// How names stand in the file: blanks, control bytes, DEL, "%", "@" and back-slash as
// %XX, everything else (UTF-8 too) as it is.
TEST(HiveFileTest, NamesAreEscapedByteForByte) {
  using namespace std::string_literals;
  struct Case {
    std::string name;
    std::string in_file;
  } const cases[] = {
      {"Az09", "Az09"},
      {"\x01\x1F"s, "%01%1F"},  // a zero byte is refused (below)
      {" \t\n\v\f\r", "%20%09%0A%0B%0C%0D"},
      {"!\"#$%&'()*+,/:;<=>?@[\\]^`{|}", "!\"#$%25&'()*+,/:;<=>?%40[%5C]^`{|}"},
      {"-._~", "-._~"},
      {"\x7F\x80\xFF", "%7F\x80\xFF"},
      {"图纸", "图纸"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in_file);
    KeyNode root;
    root.values.push_back({c.name, bytes_value(ValueType::kBinary, "")});
    std::string text = serialize_hive(root);
    // The line is matched from '\n' to '\n', so a name that is escaped only in part cannot pass. 3
    // is the number of kBinary and "-" stands for no data.
    EXPECT_NE(text.find("\nV " + c.in_file + " 3 -\n"), std::string::npos) << text;
    Result<KeyNode> parsed = parse_hive(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    EXPECT_EQ(parsed.value().values.at(0).name, c.name);
  }
}

TEST(HiveFileTest, RefusesFilesThatAreCutOffOrDamaged) {
  // 4100 is the bytes 41 00, "A" and its zero. The check that this text parses shows that the
  // cases below fail through their own damage; one of them lacks only the final '\n'.
  const std::string good = "atelion-registry 1\nK Software\nV Name 1 4100\nend\n";
  ASSERT_TRUE(parse_hive(good).ok());
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no end line", "atelion-registry 1\nK Software\nV Name 1 4100\n"},
      {"cut inside the last line", good.substr(0, good.size() - 1)},
      {"other version", "atelion-registry 2\nend\n"},
      {"odd hex", "atelion-registry 1\nV Name 1 410\nend\n"},
      {"bad hex", "atelion-registry 1\nV Name 1 zz\nend\n"},
      {"type too large", "atelion-registry 1\nV Name 4294967296 -\nend\n"},
      {"missing field", "atelion-registry 1\nV Name 1\nend\n"},
      {"empty key name", "atelion-registry 1\nK Software\\\\X\nend\n"},
      {"bad escape", "atelion-registry 1\nV Na%4 1 -\nend\n"},
      // Names no key or value can have: the calls refuse them, so nothing could be read.
      {"zero byte in a key name", "atelion-registry 1\nK Soft%00ware\nend\n"},
      {"back-slash in a key name", "atelion-registry 1\nK Soft%5Cware\nend\n"},
      {"zero byte in a value name", "atelion-registry 1\nV Na%00me 1 -\nend\n"},
      {"raw space", "atelion-registry 1\nK Soft ware\nend\n"},
      {"value twice", "atelion-registry 1\nV A 1 -\nV a 1 -\nend\n"},
      {"unknown record", "atelion-registry 1\nX y\nend\n"},
      {"text after end", good + "K More\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<KeyNode> parsed = parse_hive(c.text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().code, kErrorRegistryCorrupt);
  }
}

}  // namespace
}  // namespace platform::registry
