// Comparing the client's version texts ("1.0.10.0").
// Thread: any (pure).
#pragma once

#include <string>

// True when `strOffered` names a later version than `strOwn`. Both are trimmed and split
// at "."; when every part of both is a decimal number, the numbers are compared from
// the left and a missing part counts as 0, so 1.0.10 is later than 1.0.9.0 and 2.0
// earlier than 10.0. Texts of any other form are compared as texts, code unit by code
// unit, as the client always compared them.
bool IsNewerVersionText(const std::string& strOffered, const std::string& strOwn);
