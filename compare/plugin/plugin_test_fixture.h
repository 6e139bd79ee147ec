// The compare plug-in's tests: a host of their own in a temporary machine root and desktop,
// the plug-in copied into a folder of the test's (its module folder, where it reads
// "ClientUser.ini" and finds "res"), the ezdxf drawing pair, and a scripted user.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "compare/engine/test_support.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/ui/users/scripted_user.h"

namespace compare::testing {

class PluginFixture : public platform::cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    module_folder_ = work_ / "module";
    std::filesystem::create_directories(module_folder_);
    module_ = module_folder_ / "Corvix2013-x64.arx";
    std::filesystem::copy_file(COMPARE_PLUGIN, module_);
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
  }
  void TearDown() override {
    host_.reset();
    HostFixture::TearDown();
  }

  // Writes the module folder's "ClientUser.ini" with these lines.
  void WriteIni(const std::string& text) {
    std::ofstream(module_folder_ / "ClientUser.ini") << text;
  }
  // Starts the host and loads the plug-in from the module folder.
  void StartHost() {
    platform::cad::HostOptions options;
    options.load_registered = false;
    host_ = std::make_unique<platform::cad::CadHost>(options);
    host_->start();
    ASSERT_TRUE(host_->load_module(module_).ok());
  }
  // Copies drawing `name` of the engine's pair fixture into the work folder.
  std::string Pair(const std::string& name) {
    const auto copy = work_ / name;
    std::filesystem::copy_file(PairFixture(name), copy,
                               std::filesystem::copy_options::overwrite_existing);
    return copy.string();
  }
  platform::cad::Document* Open(const std::string& path) { return host_->documents().find(path); }

  std::filesystem::path module_folder_;
  std::filesystem::path module_;
  std::unique_ptr<platform::cad::CadHost> host_;
  platform::ui::ScriptedUser user_;
};

}  // namespace compare::testing
