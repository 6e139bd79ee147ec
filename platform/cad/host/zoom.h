// The zooms of a document's view: to the window of two corners (ZOOM W) and to its
// entities' extents (ZOOM E), for the host's commands and its automation.
// Thread: the host's UI thread.
#pragma once

#include "platform/cad/db/geometry.h"

namespace platform::cad {

class Document;
class DocumentManager;

// The view fitted to the window with corners `a` and `b`.
void zoom_to(DocumentManager& documents, Document& document, const Point3d& a, const Point3d& b);
// ZOOM E of a document: its entities' extents with a small margin, fitted to its window.
void zoom_extents(DocumentManager& documents, Document& document);

}  // namespace platform::cad
