// What GetLocalFiles answers: the files of one local folder that the page's filter
// admits, each with its last-write time and read-only state, as the page's JSON text.
// Each entry is looked at once, relative to the folder, and the text is written as it
// goes: a project folder can hold hundreds of thousands of drawings.
// Thread: any.
#pragma once

#include <string>

namespace fileext {

// True when the page's filter (AllowFiles, in lower case) admits the file: it holds
// "|*.*||", or "*" with the name's extension (the name from its last "." on; a name
// without one is its own extension) in lower case.
bool ListingFilterAdmits(const std::string& lowerFilter, const std::string& name);

// The listing of `folder`: "" when no file is admitted (also for a folder that does not
// exist or cannot be read), else [{"N":name,"R":readOnly,"T":"YYYY-MM-DD HH:MM:SS"},...]
// with a line feed, in the folder's own order, as WriteJsonText writes it. Folders, and
// links to folders, are left out; an entry that cannot be looked at is listed as
// writable with the time of now.
std::string LocalListingText(const std::string& folder, const std::string& lowerFilter);

}  // namespace fileext
