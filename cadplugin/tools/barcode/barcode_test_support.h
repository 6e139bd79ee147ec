// For the barcode tests: painting symbols into pictures and reading them back with
// zbarimg, as a scanner would, the shell commands around that, and a fixture that draws
// stamps into the base drawing.
// For tests only. Thread: the test's.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "cadplugin/tools/barcode/barcode_class.h"
#include "platform/cad/db/database.h"
#include "platform/cad/test_support.h"

namespace barcode::testing {

// The standard output of a shell command; a failing command adds "\nexit status N".
using platform::cad::testing::command_output;

// The shell command that runs testdata/<name> with Debian's python3 (which has ezdxf).
std::string TestDataScript(const std::string& name);

// Writes an 8-bit grey PGM of width by height pixels: black where dark(x, y), else white.
void WriteGreyImage(const std::filesystem::path& file, int width, int height,
                    const std::function<bool(int x, int y)>& dark);

// What zbarimg reads from the picture (--raw, plus options such as "-Sbinary"), without
// the newline that ends its answer.
std::string DecodeImage(const std::filesystem::path& file, const std::string& zbar_options = "");

// A temporary folder, removed with everything in it when the holder goes.
using ScratchFolder = platform::cad::testing::TempFolder;

// A drawer of stamps into testdata/make_stamp_base.py's drawing, on its stamp layer.
class StampFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  ScratchFolder folder_{"stamp-test"};
  platform::cad::Database db_;
  CBarcodeClass drawer_;
};

}  // namespace barcode::testing
