// A drawing the user had open before a plot run or a preview. The run stamps its frames,
// erases the placeholders, switches layers and the layout, zooms and may set LTSCALE in it
// for the outputs; a drawing the run opened itself is closed unsaved afterwards, but this
// one stays open. Taken before the run changes it and put back when the run leaves it, it
// is as the user left it, with the user's own unsaved changes, and a later save stores
// nothing of the run's.
// Thread: the host's UI thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/cad/base/tag.h"
#include "platform/cad/db/database.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/host_api.h"

class CUserDrawingState {
 public:
  // Takes what the run may change in the open document.
  CUserDrawingState(platform::cad::Host& host, platform::cad::Document& document);
  // Puts it back: the run's new objects erased, what it erased live again, the layers'
  // switches, the header variables, the layout and the view as they were, and the
  // modified flag.
  void Restore();
  platform::cad::Document& document() const { return m_document; }

 private:
  platform::cad::Host& m_host;
  platform::cad::Document& m_document;
  bool m_bModified;
  size_t m_nObjects;
  std::vector<bool> m_erased;
  std::vector<std::pair<platform::cad::ObjectId, std::vector<platform::cad::dxf::Tag>>> m_layers;
  std::vector<platform::cad::HeaderVariable> m_header;
  std::string m_strLayout;
  int m_nViewport;
  platform::cad::ViewState m_view;
};
