/*
 * Checks the JSON helpers and the address builders against tables of inputs and exact results. One
 * parsed object feeds GetJsonString and GetJsonInt side by side, which pins the text and the
 * number of a member together. The parse tests cover which roots are accepted and what a refusal
 * leaves in the output, and the write test compares the exact text and then parses it back. The
 * address tests only compare strings and contact no server.
 */
#include "common/json/json_text.h"

#include <gtest/gtest.h>

#include "client/webapi/server_urls.h"

namespace {

// Members of every JSON type, with the values that catch range and conversion faults.
constexpr const char* kMembers = R"({
  "text": "abc", "chinese": "设计图纸-乗.dwg", "digits": "12", "letters": "abc", "padded": "  -7x",
  "plus": "+5", "empty": "", "hugeText": "99999999999", "int": 12, "negative": -3, "real": 3.9,
  "negativeReal": -3.9, "intMax": 2147483647, "intMin": -2147483648, "aboveInt": 2147483648,
  "belowInt": -2147483649, "huge": 12345678901234567890, "bigReal": 1e20, "yes": true, "no": false,
  "null": null, "array": [1, 2], "object": {"a": 1}
})";

TEST(GetJsonTest, ReadsEveryTypeWithItsDefault) {
  Json::Value value;
  // "huge" lies above the signed 64-bit maximum but within the unsigned one, so it exercises the
  // unsigned branch of GetJsonInt, while "bigReal" is beyond both. "missing" is deliberately
  // absent from the text and takes the not-found path.
  ASSERT_TRUE(ParseJsonText(kMembers, value));
  struct Case {
    const char* key;
    const char* text;
    int32_t number;
  } cases[] = {
      {"text", "abc", 0},
      {"chinese", "设计图纸-乗.dwg", 0},
      {"digits", "12", 12},
      {"letters", "abc", 0},
      {"padded", "  -7x", -7},
      {"plus", "+5", 5},
      {"empty", "", 0},
      {"hugeText", "99999999999", 0},
      {"int", "12", 12},
      {"negative", "-3", -3},
      {"real", "3.9", 3},
      {"negativeReal", "-3.9", -3},
      {"intMax", "2147483647", 2147483647},
      {"intMin", "-2147483648", INT32_MIN},
      {"aboveInt", "2147483648", 0},
      {"belowInt", "-2147483649", 0},
      {"huge", "12345678901234567890", 0},
      {"bigReal", "1e+20", 0},
      {"yes", "true", 1},
      {"no", "false", 0},
      {"null", "", 0},
      {"array", "", 0},
      {"object", "", 0},
      {"missing", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetJsonString(value, c.key), c.text);
    EXPECT_EQ(GetJsonInt(value, c.key), c.number);
  }
}

TEST(GetJsonTest, GivesDefaultsForValuesThatAreNotObjects) {
  Json::Value array(Json::arrayValue);
  array.append("x");
  // The key "0" looks like an index, and the array does hold "x" there: the lookup must go by
  // member name only. JsonCpp refuses a name lookup on a text, number or array, so the helpers
  // have to look at the type first.
  for (const Json::Value& value : {Json::Value(), Json::Value("text"), Json::Value(7), array}) {
    EXPECT_EQ(GetJsonString(value, "0"), "");
    EXPECT_EQ(GetJsonInt(value, "0"), 0);
  }
}

TEST(ParseJsonTextTest, AcceptsOnlyObjectsAndNull) {
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"{}", true},
      {"null", true},
      {R"({"a":{"b":[1,2]}})", true},
      {"[1]", false},
      {"3", false},
      {"\"text\"", false},
      {"", false},
      {"{\"a\":", false},
      {"{'a':1}", false},
      {std::string(5000, '[') + std::string(5000, ']'), false},
  };
  for (const auto& c : cases) {
    // Cut to 20 characters so that the case of 5000 nested arrays does not flood a failure
    // message. That case must come back as a plain false, not as an exception or an exhausted
    // stack.
    SCOPED_TRACE(c.text.substr(0, 20));
    Json::Value value(Json::objectValue);
    // An old member is put in first, so a refusal that left the output untouched would show up as
    // a value that is not null.
    value["stale"] = 1;
    EXPECT_EQ(ParseJsonText(c.text, value), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(value.isNull());
    }
  }
}

TEST(ParseJsonTextTest, KeepsEveryCharacterOfUtf8Text) {
  // 乗 has the trail byte 0x5C in code page 936, and 한 and 𠀀 are outside it: a pass
  // through the ANSI code page would break the first and lose the others.
  Json::Value value;
  ASSERT_TRUE(ParseJsonText(R"({"名称":"乗\"한𠀀","escaped":"\u4e2d"})", value));
  EXPECT_EQ(GetJsonString(value, "名称"), "乗\"한𠀀");
  EXPECT_EQ(GetJsonString(value, "escaped"), "中");
}

TEST(WriteJsonTextTest, WritesTheFastWritersFormWithUtf8Texts) {
  Json::Value value;
  std::string text;
  WriteJsonText(value, text);
  EXPECT_EQ(text, "null\n");

  value["CADVer"] = 2013;
  // The same string is passed again: its old "null\n" must be replaced, not appended to.
  WriteJsonText(value, text);
  EXPECT_EQ(text, "{\"CADVer\":2013}\n");

  value["FileName"] = "图纸 \"1\".dwg";
  value["List"].append(1.5);
  value["List"].append(Json::Value());
  value["Empty"] = Json::Value(Json::objectValue);
  value["Flag"] = false;
  WriteJsonText(value, text);
  // Members come out sorted by name, not in the order they were added: "Empty" precedes "FileName"
  // although it was set later.
  EXPECT_EQ(text,
            "{\"CADVer\":2013,\"Empty\":{},\"FileName\":\"图纸 \\\"1\\\".dwg\",\"Flag\":false,"
            "\"List\":[1.5,null]}\n");
  Json::Value back;
  ASSERT_TRUE(ParseJsonText(text, back));
  EXPECT_EQ(back, value);
}

TEST(ServerUrlsTest, BuildsTheServerVersionAddress) {
  const char* kVersion = "http://h/app/TLWeb/api/DesignTemplate/GetServerPlatVersion";
  EXPECT_EQ(GetServerVersionUrl("http://h/app"), kVersion);
  EXPECT_EQ(GetServerVersionUrl("http://h/app/"), kVersion);
}

TEST(ServerUrlsTest, BuildsOnlyTheKnownEngineOperations) {
  for (const char* name : {"GetFileStatus", "SynFileInfo", "SynDwgInfo", "UpdateFileCheckStatus",
                           "SaveMarkupFile", "GetFileReference", "SaveDwgFileInfo"}) {
    EXPECT_EQ(BuildEngineUrl(name, "http://h/engine"), std::string("http://h/engine/") + name);
  }
  // Unlike the base address above, an engine address that ends in a slash gives a double one.
  EXPECT_EQ(BuildEngineUrl("GetFileStatus", "http://h/engine/"), "http://h/engine//GetFileStatus");
  EXPECT_EQ(BuildEngineUrl("getfilestatus", "http://h/engine"), "");
  EXPECT_EQ(BuildEngineUrl("GetPMAllFile", "http://h/engine"), "");
}

}  // namespace
