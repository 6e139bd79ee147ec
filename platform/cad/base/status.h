// Statuses of reading, saving and opening drawing objects. They travel as the code of a
// platform::Error. 1 and 76 keep the numbers that the plug-ins test for; the rest are this
// host's own. Never renumber; a removed status leaves its number empty.
#pragma once

namespace platform::cad {

inline constexpr int kStatusNewerDrawingFormat = 1;  // $ACADVER above AC1027
inline constexpr int kStatusFileNotFound = 76;       // the drawing file does not exist
inline constexpr int kStatusCannotReadFile = 80;     // exists but cannot be read (rights, I/O)
inline constexpr int kStatusBinaryDwg = 81;          // a binary DWG (or binary DXF): not read here
inline constexpr int kStatusMalformedDxf = 82;  // not a well-formed DXF; the message has the line
inline constexpr int kStatusOlderDrawingFormat = 83;  // $ACADVER below AC1015
inline constexpr int kStatusCannotWriteFile = 84;     // saving failed; the old file is untouched
inline constexpr int kStatusOnLockedLayer = 85;    // open for write of an entity on a locked layer
inline constexpr int kStatusWasErased = 86;        // the object is erased
inline constexpr int kStatusHandleNotFound = 87;   // no object has that handle
inline constexpr int kStatusWrongObjectType = 88;  // the object is not of the asked kind
inline constexpr int kStatusInvalidInput = 89;     // an argument out of range (a bad handle text)
inline constexpr int kStatusWasOpenForWrite = 90;  // the object is open for write elsewhere
inline constexpr int kStatusWasOpenForRead = 91;   // open for write asked while readers hold it
inline constexpr int kStatusDuplicateRecordName = 92;  // a table already holds a record of the name
inline constexpr int kStatusNotAnXref = 93;            // the block is not an external reference
inline constexpr int kStatusXrefNotLoaded = 94;        // the reference is unloaded or unresolved

}  // namespace platform::cad
