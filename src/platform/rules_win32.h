// What makes a listed entry a candidate on Windows, and what the system's
// error codes mean to the search. Pure functions, so that the tests can go
// through tables of values.
#pragma once

#include "platform/file_system.h"

// Whether a folder with these attribute bits is a candidate: a directory
// that is neither hidden (0x02), system (0x04) nor archived (0x20).
//
// Only the bits 0x37 count. Windows does not honour read-only (0x01) on a
// folder, and Explorer sets it on customized ones (C:\Users, Documents), so it
// is ignored, as is every higher bit: compressed, encrypted, not indexed,
// offline, pinned and the rest. A reparse point (0x400: a junction, a
// symbolic link, a cloud placeholder) is judged by what it leads to: pass the
// attributes of the folder reached once it is followed, never the link's own.
constexpr bool attributesAdmitFolder(unsigned attributes) {
  return (attributes & 0x37u & ~0x01u) == 0x10u;
}

// The status for a failed call's GetLastError() code: Nothing for whatever
// makes a folder missing, not a folder, forbidden or unusable by name (it
// yields nothing), OutOfHandles when the system has none left, Failed for
// the rest.
Status statusFromError(unsigned long error);
