// An object store that lies about what it holds gets no registration from the real client
// `nimbrel`: a part listing that leaves a part out or says more parts follow, and a
// completion answered 200 with an error document. The page uploads one file to each.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "testkit/child_process.h"
#include "tests/upload/upload_client.h"

namespace {

namespace fs = std::filesystem;
using namespace upload_testing;
using testpeers::objstore::ObjstoreServer;
using testpeers::objstore::ServerOptions;

class StoreLiesTest : public UploadClientTest {};

TEST_F(StoreLiesTest, AStoreThatLiesAboutItsPartsGetsNoRegistration) {
  ServerOptions omits, truncated, failing;
  omits.list_omit_part = 2;
  truncated.list_says_truncated = true;
  failing.complete_error = true;
  const struct {
    const char* name;
    const ServerOptions& options;
  } cases[] = {
      {"omits", omits},
      {"truncated", truncated},
      {"failing", failing},
  };
  ASSERT_NO_FATAL_FAILURE(StartPlatformWithCalls(Json::Value(Json::arrayValue)));
  std::vector<std::unique_ptr<ObjstoreServer>> stores;
  Json::Value calls(Json::arrayValue);
  for (const auto& c : cases) {
    stores.push_back(std::make_unique<ObjstoreServer>(c.options));
    ASSERT_TRUE(stores.back()->started()) << stores.back()->error();
    const fs::path copy = UploadedCopy(std::string(c.name) + ".dwg");
    fs::create_directories(copy.parent_path());
    // Three parts.
    std::ofstream(copy, std::ios::binary) << Bytes(3 * 200 * 1024 - 10, 5);
    calls.append(
        UploadCall(ObjectStoreInfo(*stores.back(), c.options), std::string(c.name) + ".dwg"));
  }
  SetCalls(calls);
  ASSERT_NO_FATAL_FAILURE(StartClientLoggedIn({kKeepSyncDialogOpen}));
  for (size_t i = 0; i < stores.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    Go(i + 1);
    ASSERT_TRUE(CloseSyncDialogAfterItsRun());
    ASSERT_TRUE(
        testkit::WaitFor([&] { return Answer(std::to_string(i)).has_value(); }, kEventTimeoutMs));
    EXPECT_FALSE(fs::exists(stores[i]->object_path(
        kObjectBucket, "prj/dir/" + std::string(cases[i].name) + "-$1$.dwg")));
  }
  EXPECT_EQ(Registrations(), 0u);
}

}  // namespace
