#include "cadplugin/tools/batch_plot/run/user_drawing.h"

#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/host/layouts.h"

namespace cad = platform::cad;

namespace {

// The handle seed keeps counting: an erased new object keeps its handle.
constexpr const char* kHandleSeed = "$HANDSEED";

}  // namespace

CUserDrawingState::CUserDrawingState(cad::Host& host, cad::Document& document)
    : m_host(host),
      m_document(document),
      m_bModified(document.is_modified()),
      m_nObjects(document.database().object_count()),
      m_header(document.database().header()),
      m_strLayout(host.layouts().current_layout(document)),
      m_nViewport(host.layouts().current_viewport(document)),
      m_view(document.view()) {
  const cad::Database& db = document.database();
  m_erased.reserve(m_nObjects);
  for (size_t i = 0; i < m_nObjects; ++i) {
    const cad::DbObject* object = db.object(db.id_at(i));
    m_erased.push_back(object != nullptr && object->is_erased());
  }
  if (const cad::SymbolTable* layers = db.layer_table())
    for (cad::ObjectId id : layers->records())
      if (const cad::DbObject* layer = db.object(id))
        m_layers.emplace_back(id, layer->tags());
}

void CUserDrawingState::Restore() {
  // The run's buttons act from the host's loop, outside a command: the drawing changes
  // back only under its document's lock.
  m_document.lock_for_write();
  cad::Database& db = m_document.database();
  for (size_t i = m_nObjects; i < db.object_count(); ++i) {
    const cad::ObjectId id = db.id_at(i);
    const cad::DbObject* object = db.object(id);
    if (object != nullptr && !object->is_erased())
      (void)db.erase(id);  // live, and the drawing is locked: nothing refuses it
  }
  for (size_t i = 0; i < m_nObjects; ++i) {
    const cad::ObjectId id = db.id_at(i);
    const cad::DbObject* object = db.object(id);
    if (object != nullptr && object->is_erased() && !m_erased[i])
      (void)db.unerase(id);  // there, and the drawing is locked: nothing refuses it
  }
  for (const auto& [id, tags] : m_layers)
    if (cad::DbObject* layer = db.object(id); layer != nullptr && layer->tags() != tags)
      layer->mutable_tags() = tags;
  for (const cad::HeaderVariable& variable : m_header) {
    const cad::HeaderVariable* now = db.header_variable(variable.name);
    if (variable.name != kHandleSeed && (now == nullptr || now->values != variable.values))
      db.set_header_variable(variable.name, variable.values);
  }
  // The drawing's own layout and viewport when the run began: the run removes neither.
  (void)m_host.layouts().set_current_layout(m_document, m_strLayout);
  (void)m_host.layouts().set_current_viewport(m_document, m_nViewport);
  m_host.documents().set_view(m_document, m_view);
  m_document.unlock();
  m_document.set_modified(m_bModified);
}
