// CAtelionDoc: the control's document. It loads and stores nothing; a path it is opened
// with must name a file that can be read.
// Thread: the control's UI thread.
#pragma once

#include <string>

#include "control/frame/dfv_document.h"

namespace control {

class CAtelionDoc final : public CDFVDocument {
 public:
  using CDFVDocument::CDFVDocument;
  bool OnOpenDocument(const std::string& path) override;
};

}  // namespace control
