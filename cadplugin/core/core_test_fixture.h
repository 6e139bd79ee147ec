// The plug-in's code on an in-process host of its own, in a temporary machine root and
// desktop: a CadHost without registered plug-ins and a module state over it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cadplugin/core/acorel_module.h"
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

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace acorel::testing
