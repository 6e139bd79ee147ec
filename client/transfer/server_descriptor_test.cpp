/*
 * Checks the two ways out of a descriptor that ReadServerDescriptor makes from the page's JSON.
 * DecodedServer has to give the server, user and password texts in the clear, while
 * SetRecordServer has to leave them in base64 as they came. The bucket and its name go in plain
 * and are expected back plain.
 */
#include "client/transfer/server_descriptor.h"

#include <gtest/gtest.h>

namespace {

using platform::text::Base64Text;

TEST(ServerDescriptorTest, TheTransfersGetTheTextsDecodedAndTheRecordsAsSent) {
  Json::Value serverInfo;
  serverInfo["FTPType"] = 2;
  serverInfo["FileServer"] = Base64Text::encode("oss.example.test").encoded();
  serverInfo["FileBucket"] = "design-files";
  serverInfo["FileBucketCHName"] = "项目库";
  serverInfo["FileUserId"] = Base64Text::encode("key-id").encoded();
  serverInfo["FileUserPWD"] = Base64Text::encode("p@ss").encoded();
  serverInfo["FileServerPort"] = "2121";  // pages send numbers as text too
  serverInfo["Id"] = 9;
  const ServerDescriptor descriptor = ReadServerDescriptor(serverInfo);

  EXPECT_EQ(DecodedServer(descriptor, "http://engine.test/"),
            (FileServerInfo{.nTransferType = 2,
                            .strServer = "oss.example.test",
                            .strBucket = "design-files",
                            .strBucketName = "项目库",
                            .strUser = "key-id",
                            .strPassword = "p@ss",
                            .nPort = 2121,
                            .nServerId = 9,
                            .strEngineService = "http://engine.test/"}));

  OSSFileInfo record;
  SetRecordServer(descriptor, record);
  EXPECT_EQ(record.m_nTransferType, 2);
  EXPECT_EQ(record.m_nServerPort, 2121);
  EXPECT_EQ(record.m_nServerId, 9);
  EXPECT_EQ(record.m_strBucket, "design-files");
  // The sent texts are compared with the JSON's own strings, so a record that held them decoded,
  // or encoded differently, fails here.
  EXPECT_TRUE(record.m_strServer.is_sent());
  EXPECT_EQ(record.m_strServer.sent().encoded(), serverInfo["FileServer"].asString());
  EXPECT_EQ(record.m_strUserId.sent().encoded(), serverInfo["FileUserId"].asString());
  EXPECT_EQ(record.m_strPassword.sent().encoded(), serverInfo["FileUserPWD"].asString());
  // Decoding by way of the record has to reach the same password as decoding the descriptor
  // directly.
  EXPECT_EQ(DecodedServerOf(record).strPassword, "p@ss");
}

TEST(ServerDescriptorTest, MissingKeysGiveEmptyTextsAndZeros) {
  Json::Value serverInfo(Json::objectValue);
  // The engine address is left out of this call and is expected to come back empty too, as in a
  // default FileServerInfo.
  EXPECT_EQ(DecodedServer(ReadServerDescriptor(serverInfo)), FileServerInfo{});
}

}  // namespace
