// What the benchmarks share: timing, the median of rounds and large sample files.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The median of the rounds (the mean of the middle two for an even count); -1 for none.
inline double Median(std::vector<double> values) {
  if (values.empty())
    return -1;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Writes `bytes` of a pattern that does not compress to nothing, a mebibyte at a time.
inline void WritePatternFile(const std::filesystem::path& path, long long bytes) {
  std::ofstream out(path, std::ios::binary);
  std::string block(1 << 20, '\0');
  for (size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<char>(i * 31 + i / 7);
  for (long long done = 0; done < bytes; done += static_cast<long long>(block.size()))
    out.write(block.data(),
              static_cast<std::streamsize>(std::min<long long>(bytes - done, block.size())));
}

}  // namespace bench
