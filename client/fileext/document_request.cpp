/*
 * Holds copies of the current-document fields under numbered tickets while a window message
 * carries just the number. Post and Send store the copy first and then pass its ticket as lParam;
 * the take looks the ticket up, removes the entry and writes its fields into the application
 * object. One mutex guards the counter and the list, and it is held only for the list work, not
 * while a message is sent or fields are applied.
 */
#include "client/fileext/document_request.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "client/app/atelion_app.h"
#include "common/handoff/codes.h"
#include "platform/win/messages.h"

namespace fileext {
namespace {

namespace win = platform::win;

struct Carried {
  std::mutex lock;
  // Starts at 1 so that 0 is free to mean a message without a ticket.
  std::int64_t nextTicket = 1;
  std::vector<std::pair<std::int64_t, CurrentDocument>> waiting;
};

Carried& CarriedRequests() {
  static Carried carried;
  return carried;
}

// Must run before the message goes out: the main thread may take a posted message before the
// posting call has returned.
std::int64_t Carry(CurrentDocument fields) {
  Carried& carried = CarriedRequests();
  std::lock_guard lock(carried.lock);
  const std::int64_t ticket = carried.nextTicket++;
  carried.waiting.emplace_back(ticket, std::move(fields));
  return ticket;
}

// A ticket that is no longer waiting is no error, so this may follow a successful take.
void Forget(std::int64_t ticket) {
  Carried& carried = CarriedRequests();
  std::lock_guard lock(carried.lock);
  std::erase_if(carried.waiting, [ticket](const auto& entry) { return entry.first == ticket; });
}

}  // namespace

CurrentDocument CurrentDocument::Of(const CAtelionApp& app) {
  CurrentDocument fields;
  fields.strRequestUrl = app.m_strRequestUrl;
  fields.strRequestTitle = app.m_strRequestTitle;
  fields.nCurFileId = app.m_nCurFileId;
  fields.nCurDirId = app.m_nCurDirId;
  fields.nCurPrjId = app.m_nCurPrjId;
  fields.nCurSpecialId = app.m_nCurSpecialId;
  fields.nCurFileVer = app.m_nCurFileVer;
  fields.nCurRefParam = app.m_nCurRefParam;
  fields.strCurExtent = app.m_strCurExtent;
  fields.strCurLayout = app.m_strCurLayout;
  return fields;
}

// Mirrors Of field by field; a field added to the struct has to be added to both, or it is lost on
// the way.
void CurrentDocument::ApplyTo(CAtelionApp& app) const {
  app.m_strRequestUrl = strRequestUrl;
  app.m_strRequestTitle = strRequestTitle;
  app.m_nCurFileId = nCurFileId;
  app.m_nCurDirId = nCurDirId;
  app.m_nCurPrjId = nCurPrjId;
  app.m_nCurSpecialId = nCurSpecialId;
  app.m_nCurFileVer = nCurFileVer;
  app.m_nCurRefParam = nCurRefParam;
  app.m_strCurExtent = strCurExtent;
  app.m_strCurLayout = strCurLayout;
}

platform::Result<void> PostDocumentRequest(CAtelionApp& app, int code, CurrentDocument fields) {
  const std::int64_t ticket = Carry(std::move(fields));
  platform::Result<void> posted =
      win::post_message(app.m_hMainWnd, WM_CLIENT_COMMAND, static_cast<win::WParam>(code), ticket);
  if (!posted.ok())
    Forget(ticket);
  return posted;
}

// No lock is held during the send, since the handler takes the same non-recursive mutex in
// TakeDocumentRequest while this thread waits for it.
void SendDocumentRequest(CAtelionApp& app, int code, CurrentDocument fields) {
  const std::int64_t ticket = Carry(std::move(fields));
  (void)win::send_message(app.m_hMainWnd, WM_CLIENT_COMMAND, static_cast<win::WParam>(code),
                          ticket);
  // A window that did not take it (gone meanwhile) leaves nothing waiting.
  Forget(ticket);
}

bool TakeDocumentRequest(CAtelionApp& app, win::LParam ticket) {
  if (ticket == 0)
    return false;
  CurrentDocument fields;
  {
    Carried& carried = CarriedRequests();
    std::lock_guard lock(carried.lock);
    auto found = std::find_if(carried.waiting.begin(), carried.waiting.end(),
                              [ticket](const auto& entry) { return entry.first == ticket; });
    // Also the case of a ticket used before: an entry is erased when taken, so each copy is
    // applied at most once.
    if (found == carried.waiting.end())
      return false;
    fields = std::move(found->second);
    carried.waiting.erase(found);
  }
  fields.ApplyTo(app);
  return true;
}

}  // namespace fileext
