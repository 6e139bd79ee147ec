#include "platform/cad/plot/canvas/font_map.h"

#include <algorithm>
#include <cctype>

namespace platform::cad::plot {
namespace {

// Lower-case ASCII names (and the Chinese names as they are) of the serif Chinese faces,
// and the stems of their font files.
constexpr std::string_view kSerifNames[] = {
    "simsun",  "nsimsun",     "宋体",       "新宋体",       "fangsong", "fangsong_gb2312",
    "仿宋",    "仿宋_gb2312", "kaiti",      "kaiti_gb2312", "楷体",     "楷体_gb2312",
    "stsong",  "华文宋体",    "stfangsong", "华文仿宋",     "stkaiti",  "华文楷体",
    "simfang", "simkai",      "songti"};

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c < 0x80 ? std::tolower(c) : c); });
  return out;
}

bool is_serif(std::string_view name) {
  std::string key = lower_ascii(name);
  // A file name counts by its stem: "simsun.ttc", "simfang.ttf".
  if (size_t dot = key.rfind('.'); dot != std::string::npos)
    key.resize(dot);
  if (!key.empty() && key.front() == '@')  // vertical variants
    key.erase(0, 1);
  return std::find(std::begin(kSerifNames), std::end(kSerifNames), key) != std::end(kSerifNames);
}

}  // namespace

std::string plot_font_family(std::string_view typeface, std::string_view file_name) {
  if (!typeface.empty())
    return is_serif(typeface) ? kSerifFamily : kSansFamily;
  return is_serif(file_name) ? kSerifFamily : kSansFamily;
}

}  // namespace platform::cad::plot
