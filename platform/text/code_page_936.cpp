/*
 * Looks up, in both directions, codes and characters that the C library's table lacks. Reading
 * searches only the runs, while writing tries the runs first and then the best fits, so an exact
 * code wins over a near one. The binary searches need sorted tables: the runs by code, the best
 * fits by character.
 */
#include "platform/text/code_page_936.h"

#include <algorithm>
#include <iterator>

namespace platform::text::detail {
namespace {

// Code first_code + n stands for character first_character + n, for each n below count.
struct WindowsOnlyRun {
  std::uint16_t first_code;
  std::uint16_t count;
  std::uint16_t first_character;
};

struct BestFit {
  std::uint16_t character;
  std::uint16_t code;
};

#include "platform/text/cp936_windows_table.inc"

}  // namespace

std::optional<char16_t> windows_only_character(std::uint16_t code) {
  // The runs are sorted by code: the last one that starts at or before it.
  const auto after = std::upper_bound(
      std::begin(kWindowsOnlyRuns), std::end(kWindowsOnlyRuns), code,
      [](std::uint16_t wanted, const WindowsOnlyRun& run) { return wanted < run.first_code; });
  if (after == std::begin(kWindowsOnlyRuns))
    return std::nullopt;
  const WindowsOnlyRun& run = *std::prev(after);
  // The run found may end before this code, which then belongs to no run.
  if (code - run.first_code >= run.count)
    return std::nullopt;
  return static_cast<char16_t>(run.first_character + (code - run.first_code));
}

std::optional<WindowsCode> windows_code_of(char32_t character) {
  // Both tables hold 16-bit characters, so nothing beyond U+FFFF can match.
  if (character > 0xFFFF)
    return std::nullopt;
  // A hundred runs, looked at only for what the C library cannot write.
  for (const WindowsOnlyRun& run : kWindowsOnlyRuns)
    if (character >= run.first_character && character - run.first_character < run.count)
      return WindowsCode{
          static_cast<std::uint16_t>(run.first_code + (character - run.first_character)), false};
  const auto found = std::lower_bound(
      std::begin(kBestFit), std::end(kBestFit), character,
      [](const BestFit& entry, char32_t wanted) { return entry.character < wanted; });
  if (found == std::end(kBestFit) || found->character != character)
    return std::nullopt;
  return WindowsCode{found->code, true};
}

}  // namespace platform::text::detail
