// The current document locked for writing while a holder lives (lockDocument), so that a
// command's reads and writes of the drawing are not interleaved with others'.
// Thread: the host's UI thread.
#pragma once

#include "platform/cad/host/documents.h"

class CDocumentLock {
 public:
  // No document: nothing is locked.
  explicit CDocumentLock(platform::cad::Document* document) : m_document(document) {
    if (m_document != nullptr)
      m_document->lock_for_write();
  }
  ~CDocumentLock() {
    if (m_document != nullptr)
      m_document->unlock();
  }
  CDocumentLock(const CDocumentLock&) = delete;
  CDocumentLock& operator=(const CDocumentLock&) = delete;

 private:
  platform::cad::Document* m_document;
};
