// Whether two entities hold the same record, so that every property a comparer reads gives
// the same value in both. Most entities of two drawings from one source are unchanged, and
// telling so from the tags costs far less than reading and comparing each property.
// Thread: the CAD host's UI thread.
#pragma once

#include <cstddef>

namespace platform::cad {
class Entity;
}

// Numbers longer than this are not taken as plain (see HaveSameContent).
inline constexpr size_t kMaxPlainNumberChars = 24;
// Nor numbers whose exponent has more digits than this.
inline constexpr size_t kMaxPlainExponentDigits = 2;

// True when both entities are of the same class and have the same tags, code by code and
// text by text, and every number among them is written plainly: no letters but one exponent
// mark ("1.5", "-2", "1.2246467991473532e-16"; not "1e-300", "nan" or "inf"), at most
// kMaxPlainNumberChars characters. A plain number reads back as 0 or a finite value between
// about 1e-121 and 1e123 in size, so that everything the comparers derive from such values
// (squares, unit vectors, arc segments, angles) is finite as well, and compares equal to
// itself. Numbers written otherwise answer false, and the caller compares property by
// property.
bool HaveSameContent(const platform::cad::Entity& entity1, const platform::cad::Entity& entity2);
