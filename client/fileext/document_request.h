// The hand-over of a document request from a page's call to the main frame. The call
// fills a copy of the current-document fields and sends or posts WM_CLIENT_COMMAND with
// the copy's ticket as lParam; the main frame puts the copy into the application object
// when it takes the message, so each request is carried out with the values of the call
// that made it, however many calls came in between.
// Thread: Send/Post on the browser's renderer thread, Take on the main thread; the
// carried copies are under a lock of their own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"
#include "platform/win/types.h"

class CAtelionApp;

namespace fileext {

// The application object's current-document fields of one request.
struct CurrentDocument {
  std::string strRequestUrl;
  std::string strRequestTitle;
  int nCurFileId = 0;
  int nCurDirId = 0;
  int nCurPrjId = 0;
  int nCurSpecialId = 0;
  int nCurFileVer = 0;
  int nCurRefParam = 0;
  std::string strCurExtent;
  std::string strCurLayout;

  // The fields as the application object holds them now (the kept values of a request
  // start from these).
  static CurrentDocument Of(const CAtelionApp& app);
  void ApplyTo(CAtelionApp& app) const;
};

// Posts `code` to the main window with the copy carried; an error (and nothing carried)
// when it cannot be posted.
platform::Result<void> PostDocumentRequest(CAtelionApp& app, int code, CurrentDocument fields);
// Sends `code` to the main window with the copy carried and waits for it to be handled.
void SendDocumentRequest(CAtelionApp& app, int code, CurrentDocument fields);
// The main frame's side: the copy of `ticket` into the fields and forgotten. False, with
// nothing changed, for a message that carries none (lParam 0, an unknown ticket).
bool TakeDocumentRequest(CAtelionApp& app, platform::win::LParam ticket);
}  // namespace fileext
