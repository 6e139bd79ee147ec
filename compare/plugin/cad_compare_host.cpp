/*
 * Passes the compare engine's calls on to the CAD host. Drawings are looked up by two routes:
 * IsDrawingOpen asks the automation interface, while SendToOpenDrawing and FindOpenDrawingDatabase
 * search the editor's own documents. EnableViewSync and SkipZoomEnd change state that lives
 * outside this object, the view manager and a counter held by reference.
 */
#include "compare/plugin/cad_compare_host.h"

#include "compare/plugin/compare_documents.h"
#include "compare/plugin/sync_view_manager.h"
#include "platform/cad/entities/entity.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/host_api.h"
#include "platform/ui/users/message_box.h"

void CCadCompareHost::Print(const std::string& text) {
  m_host.print(text);
}

void CCadCompareHost::SetProgressMeter(const std::string& label, int minPos, int maxPos) {
  m_host.set_progress_meter(label, minPos, maxPos);
}

void CCadCompareHost::SetProgressMeterPos(int pos) {
  m_host.set_progress_meter_pos(pos);
}

void CCadCompareHost::RestoreStatusBar() {
  m_host.restore_status_bar();
}

int CCadCompareHost::MessageBox(const std::string& text, int flags) {
  return platform::ui::app_message_box(text, static_cast<platform::ui::Uint>(flags),
                                       m_host.main_window());
}

bool CCadCompareHost::IsDrawingOpen(const std::string& path) {
  // The leading :: reaches the free function; without it the name would find this one-argument
  // member and not compile.
  return ::IsDrawingOpen(m_host, path);
}

void CCadCompareHost::PumpPendingMessages() {
  m_host.pump_one_message();
}

void CCadCompareHost::Highlight(const platform::cad::Entity* entity) {
  if (entity != nullptr)
    m_host.highlight(*entity, true);
}

bool CCadCompareHost::SendToOpenDrawing(const std::string& path, const std::string& command) {
  // An empty path names no drawing here (SendCommandToDrawing would take the current one).
  return !path.empty() && SendCommandToDrawing(m_host, command, path);
}

platform::cad::Database* CCadCompareHost::FindOpenDrawingDatabase(const std::string& path) {
  // An empty path would equal the name of a document that has none, so it is answered before the
  // search.
  return path.empty() ? nullptr : ::FindOpenDrawingDatabase(m_host, path);
}

platform::cad::Database* CCadCompareHost::WorkingDatabase() {
  platform::cad::Document* current = m_host.documents().current();
  return current != nullptr ? &current->database() : nullptr;
}

void CCadCompareHost::EnableViewSync() {
  m_views.SetEnabled(true);
}

void CCadCompareHost::SkipZoomEnd() {
  ++m_zoomSkips;
}
