// The plug-in's code on an in-process host of its own, in a temporary machine root and
// desktop: a CadHost without registered plug-ins and a module state over it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cadplugin/core/base/module_state.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/host_test_support.h"

namespace acorel::testing {

class CoreHostFixture : public platform::cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    platform::cad::HostOptions options;
    options.load_registered = false;
    host_ = std::make_unique<platform::cad::CadHost>(options);
    module_ = std::make_unique<CAcorelModule>(*host_);
  }
  void TearDown() override {
    module_.reset();
    host_.reset();
    HostFixture::TearDown();
  }

  std::unique_ptr<platform::cad::CadHost> host_;
  std::unique_ptr<CAcorelModule> module_;
};

// The ezdxf drawing with the paper-space layouts "Layout1" and "Plan B"
// (platform/cad/host/testdata/make_layout_drawing.py).
inline ::testing::AssertionResult MakeLayoutDrawing(const std::filesystem::path& out) {
  namespace cad_testing = platform::cad::testing;
  const cad_testing::CommandRun made = cad_testing::run_command(
      cad_testing::python() +
      "'" ATELION_SOURCE_DIR "/platform/cad/host/testdata/make_layout_drawing.py' '" +
      out.string() + "'");
  if (made.exit_code != 0)
    return ::testing::AssertionFailure() << made.output;
  return ::testing::AssertionSuccess();
}

}  // namespace acorel::testing
