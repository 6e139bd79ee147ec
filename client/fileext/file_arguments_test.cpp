// Reading the page's arguments: the null replacement that keeps names intact, the names
// and folders that may be joined to a local folder, numbers as the engine gives them.
#include "client/fileext/file_arguments.h"

#include <gtest/gtest.h>

#include "client/download/testing/progress_fixture.h"

namespace fileext {
namespace {

namespace web = platform::web;

// The rows cover null alone, in objects and arrays, within names, beside escaped quotes, after an
// escaped backslash, and in a string that is never closed, where the rest of the text counts as
// inside.
TEST(FileArgumentsTest, OnlyTheJsonLiteralNullIsReplaced) {
  struct Case {
    const char* text;
    const char* replaced;
  } cases[] = {
      {"null", "\"\""},
      {R"({"A":null,"B":[null,1]})", R"({"A":"","B":["",1]})"},
      {R"({"FileName":"annulled.dwg"})", R"({"FileName":"annulled.dwg"})"},
      {R"({"FileName":"null"})", R"({"FileName":"null"})"},
      {R"({"T":"say \"null\" now","N":null})", R"({"T":"say \"null\" now","N":""})"},
      {R"({"T":"back\\","N":null})", R"({"T":"back\\","N":""})"},
      {"\"unterminated null", "\"unterminated null"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReplaceJsonNulls(c.text), c.replaced);
  }
  // The literal is split before b.dwg because a hex escape takes in every hex digit that follows,
  // and b is one. Both bullets become dots although they are inside a string, the null between
  // them stays, and only the Id's null is replaced.
  std::string text =
      "{\"FileName\":\"a\xE2\x80\xA2null\xE2\x80\xA2"
      "b.dwg\",\"Id\":null}";
  FixJsonArgumentText(text);
  EXPECT_EQ(text, R"({"FileName":"a.null.b.dwg","Id":""})");
}

// The accepted rows show that an empty storage name and display path are allowed, and that
// backslashes and a trailing slash pass. The refused rows have a quote, a parent step, an empty
// file name, a second leading slash, a bar or a drive colon.
TEST(FileArgumentsTest, ALocalPathTakesOnlyNamesWindowsCouldHold) {
  struct Case {
    const char* bucket;
    const char* displayPath;
    const char* fileName;
    bool holds;
  } cases[] = {
      {"项目库", "/建筑/平面", "平面图.dwg", true},
      {"", "", "a.dwg", true},
      {"项目库", "建筑\\平面/", "a.dwg", true},
      {"项目库", "/建筑/平面", "a\" \"--script\" \"x.scr\" \".dwg", false},
      {"项目库", "/建筑/平面", "../a.dwg", false},
      {"项目库", "/建筑/平面", "", false},
      {"项目\"库", "/建筑", "a.dwg", false},
      {"..", "/建筑", "a.dwg", false},
      {"项目库", "//etc", "a.dwg", false},
      {"项目库", "/建筑/../..", "a.dwg", false},
      {"项目库", "/建筑/a|b", "a.dwg", false},
      {"项目库", "/C:/x", "a.dwg", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LocalPathNamesHold(c.bucket, c.displayPath, c.fileName), c.holds)
        << c.bucket << " " << c.displayPath << " " << c.fileName;
}

TEST(FileArgumentsTest, NumbersAndListsAsTheEngineAndThePageGiveThem) {
  EXPECT_EQ(IntArgument(web::Value::integer(7)), 7);
  EXPECT_EQ(IntArgument(web::Value::number(-2.9)), -2);
  // Outside the 32-bit range, so 0 rather than a clipped value.
  EXPECT_EQ(IntArgument(web::Value::number(1e12)), 0);
  EXPECT_EQ(IntArgument(web::Value::boolean(true)), 1);
  EXPECT_EQ(IntArgument(web::Value::string("1")), 0);
  EXPECT_EQ(IntArgument(web::Value::null()), 0);
  EXPECT_TRUE(BoolArgument(web::Value::boolean(true)));
  // BoolArgument has no branch for integers, so this also checks that an integer value answers as
  // a number there.
  EXPECT_TRUE(BoolArgument(web::Value::integer(1)));
  EXPECT_FALSE(BoolArgument(web::Value::string("true")));

  Json::Value list;
  EXPECT_TRUE(ParseNonEmptyArray(R"([{"Id":1}])", list));
  EXPECT_EQ(list.size(), 1u);
  // The list still holds one element from the call above, so the null check proves that a failed
  // parse clears it.
  for (const char* text : {"[]", "{}", "", "[", "\"x\"", "{\"Id\":1}"}) {
    EXPECT_FALSE(ParseNonEmptyArray(text, list)) << text;
    EXPECT_TRUE(list.isNull());
  }
  // Nesting this deep makes the JSON reader throw; the call must catch that and give an empty
  // list.
  EXPECT_TRUE(ParseArgumentArray(std::string(100000, '[')).empty());
}

// Checks both halves of FileServer: info has the readable texts, while sent still gives back the
// base64 text unchanged.
TEST(FileArgumentsTest, TheServerTextsAreDecodedAndKeptAsGiven) {
  platform::win::testing::TestDesktop desktop;
  Json::Value serverInfo;
  serverInfo["FTPType"] = 1;
  serverInfo["FileServer"] = download::testing::Base64("127.0.0.1");
  serverInfo["FileUserId"] = download::testing::Base64("设计");
  serverInfo["FileUserPWD"] = download::testing::Base64("p@ss");
  // The port comes as text here and must still be read as the number 2121.
  serverInfo["FileServerPort"] = "2121";
  serverInfo["FileBucketCHName"] = "项目库";
  const FileServer server = ReadFileServer(serverInfo);
  EXPECT_EQ(server.info.strServer, "127.0.0.1");
  EXPECT_EQ(server.info.strUser, "设计");
  EXPECT_EQ(server.info.strPassword, "p@ss");
  EXPECT_EQ(server.sent.user.encoded(), serverInfo["FileUserId"].asString());
  EXPECT_EQ(server.info.nPort, 2121);
  EXPECT_EQ(server.info.strBucketName, "项目库");

  Json::Value file;
  file["LastEditTime"] = "2024-05-01T10:00:00.123";
  // A numeric id must read as the text "7", since PageFile keeps the owner as a string.
  file["OwnerUserId"] = 7;
  EXPECT_EQ(ReadPageFile(file).strServerTime, "2024-05-01 10:00:00");
  EXPECT_EQ(ReadPageFile(file).strOwnerUserId, "7");
}

}  // namespace
}  // namespace fileext
