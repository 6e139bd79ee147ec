// The real `nimbrel` with nobody at it (no terminal, no rules) on the test platform, on a
// machine where the real xdg-open finds no program for drawings: the box that tells why a
// page's runCAD did not open its drawing goes to standard error with its answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "client/app/shell_open.h"
#include "client/pageext/cad_moudle.h"
#include "platform/shell/shell.h"
#include "platform/text/format.h"
#include "testkit/no_opener.h"
#include "tests/mainframe/client_platform.h"
#include "tests/mainframe/client_process.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr int kEventTimeoutMs = mainframe::testing::kClientEventTimeoutMs;

class ClientNobodyTest : public mainframe::testing::ClientProcessTest {};

TEST_F(ClientNobodyTest, TheBoxOfARunCadThatFailedIsOnStandardError) {
  StartPlatform();
  Json::Value call;
  call["object"] = "cadMoudle";
  call["name"] = "runCAD";
  call["args"].append("");
  Json::Value calls(Json::arrayValue);
  calls.append(call);
  SetCalls(calls);
  WriteSettings();
  StartClientWithNobody(testkit::NoOpenerVariables((desktop_.folder() / "no opener").string()));
  ASSERT_TRUE(testkit::WaitFor([&] { return Answer("login").has_value(); }, kEventTimeoutMs))
      << Stderr();
  Go(1);
  ASSERT_TRUE(testkit::WaitFor([&] { return Answer("0").has_value(); }, kEventTimeoutMs))
      << Stderr();
  EXPECT_EQ(Answer("0"), "undefined");

  const std::string drawing =
      (fs::path(NIMBREL_PATH).parent_path() / pageext::kSampleFolder).string() + "/" +
      pageext::kSampleDrawing;
  const std::string told = platform::text::format(kShellOpenFailedFormat, drawing.c_str(),
                                                  platform::shell::kNoAssociationText);
  EXPECT_THAT(Stderr(), HasSubstr("[Atelion] " + told + " => IDOK\n"));
  ASSERT_EQ(::kill(client_->pid(), SIGTERM), 0);
  EXPECT_EQ(WaitForClient(), 0) << Stderr();
}

}  // namespace
