/*
 * Carries the barcode tests between the drawer and outside tools: it builds the shell command for
 * the Python helpers, loads a freshly made base drawing for each fixture test, writes pictures and
 * reads them back with zbarimg.
 */
#include "cadplugin/tools/barcode/barcode_test_support.h"

#include <fstream>
#include <vector>

namespace barcode::testing {

std::string TestDataScript(const std::string& name) {
  // Using getconf's PATH finds the system's python3 even when another one comes first in the
  // caller's PATH.
  return "PATH=\"$(getconf PATH)\" python3 '" + std::string(ATELION_SOURCE_DIR) +
         "/cadplugin/tools/barcode/testdata/" + name + "'";
}

void StampFixture::SetUp() {
  std::string made = command_output(TestDataScript("make_stamp_base.py") + " '" +
                                    (folder_ / "base.dxf").string() + "' 2>&1");
  // The script's output is shown on failure. A fatal failure here also keeps the test body from
  // running.
  ASSERT_TRUE(std::filesystem::exists(folder_ / "base.dxf")) << made;
  ASSERT_TRUE(db_.read_dxf_file(folder_ / "base.dxf").ok()) << made;
  drawer_.m_pDatabase = &db_;
  // The layer comes from the base drawing, so it can be looked up only after the read.
  drawer_.m_layerId = db_.layer("VEVuzAdurozEreZizud")->object_id();
}

void WriteGreyImage(const std::filesystem::path& file, int width, int height,
                    const std::function<bool(int x, int y)>& dark) {
  std::vector<char> pixels;
  pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      pixels.push_back(dark(x, y) ? '\0' : '\xFF');
  }
  // Binary mode keeps the pixel bytes from being altered as line ends.
  std::ofstream out(file, std::ios::binary);
  out << "P5\n" << width << " " << height << "\n255\n";
  out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
}

std::string DecodeImage(const std::filesystem::path& file, const std::string& zbar_options) {
  // Error output is dropped, so that warnings do not mix with the decoded text.
  std::string text = platform::cad::testing::command_output(
      "zbarimg --quiet --raw " + zbar_options + " '" + file.string() + "' 2>/dev/null");
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

}  // namespace barcode::testing
