// Statuses of reading, saving and opening drawing objects. They travel as the code of a
// platform::Error. 1 and 76 keep the numbers that the plug-ins test for; the rest are this
// host's own. Never renumber; a removed status leaves its number empty.
#pragma once

#include "platform/result.h"

namespace platform::cad {

enum CadStatus : int {
  kStatusNewerDrawingFormat = 1,    // $ACADVER above AC1027
  kStatusFileNotFound = 76,         // the drawing file does not exist
  kStatusCannotReadFile = 80,       // exists but cannot be read (rights, I/O)
  kStatusBinaryDwg = 81,            // a binary DWG (or binary DXF): not read here
  kStatusMalformedDxf = 82,         // not a well-formed DXF; the message has the line
  kStatusOlderDrawingFormat = 83,   // $ACADVER below AC1015
  kStatusCannotWriteFile = 84,      // saving failed; the old file is untouched
  kStatusOnLockedLayer = 85,        // open for write of an entity on a locked layer
  kStatusWasErased = 86,            // the object is erased
  kStatusHandleNotFound = 87,       // no object has that handle
  kStatusWrongObjectType = 88,      // the object is not of the asked kind
  kStatusInvalidInput = 89,         // an argument out of range (a bad handle text)
  kStatusWasOpenForWrite = 90,      // the object is open for write elsewhere
  kStatusWasOpenForRead = 91,       // open for write asked while readers hold it
  kStatusDuplicateRecordName = 92,  // a table already holds a record of the name
  kStatusNotAnXref = 93,            // the block is not an external reference
  kStatusXrefNotLoaded = 94,        // the reference is unloaded or unresolved
  kStatusSelfReference = 95,        // a block reference that would nest its own block
  kStatusLockViolation = 96,        // a document's drawing changed outside a command, unlocked
};
constexpr ErrorDomain error_domain_of(CadStatus) {
  return ErrorDomain::kCad;
}

}  // namespace platform::cad
