// A row view that records what an upload transport shows: every progress value and
// status text, in order. Test-only code.
#pragma once

#include <string>
#include <vector>

#include "client/upload/sync_transport.h"

namespace upload::testing {

class CRecordingRow : public CUploadRowView {
 public:
  void SetProgress(int percent) override { m_progress.push_back(percent); }
  void SetStatusText(const std::string& text) override { m_status.push_back(text); }
  std::vector<int> m_progress;
  std::vector<std::string> m_status;
};

}  // namespace upload::testing
