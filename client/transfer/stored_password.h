// Passwords kept in the client's files: protected for the current user and stored as
// the base64 text of the protected bytes, never in the clear.
#pragma once

#include <string>
#include <string_view>

#include "platform/protect/protect.h"

// The stored form of `password`; the empty text when it cannot be protected, so that
// a failure never leaves the password readable. An empty password stays empty.
std::string ProtectStoredPassword(std::string_view password);

// The password of a stored text. A text that does not open (files written before
// passwords were protected, or by another user) is taken as it stands.
std::string UnprotectStoredPassword(std::string_view stored);

// While one lives, the calls above on its thread read the user's key once: a file of many
// records protects or opens every password with one read.
using StoredPasswordKeyScope = platform::protect::KeyReadOnce;
