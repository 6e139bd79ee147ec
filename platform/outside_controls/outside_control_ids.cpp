#include "platform/outside_controls/outside_control_ids.h"

#include "platform/fs/folders.h"

namespace platform::outside_controls {

std::filesystem::path journal_path() {
  return fs::machine_root() / "outside_controls" / "journal.txt";
}

std::filesystem::path answers_path() {
  return fs::machine_root() / "outside_controls" / "answers.ini";
}

}  // namespace platform::outside_controls
