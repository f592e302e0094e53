// Full paths for the Win32 calls. Every call goes through the "\\?\" form:
// it has no MAX_PATH limit and takes each name as it is, so a name that
// ordinary parsing would change (a trailing dot or blank) is reached as listed.
#pragma once

#include <string>
#include <string_view>

// Splits a current directory as GetCurrentDirectoryW gives it ("C:\a\b",
// "\\server\share\a", or either already in "\\?\" form) into the root in
// "\\?\" form ("\\?\C:", "\\?\UNC\server\share") and the rest below it, ""
// at the root or "\a\b". Returns false for a form it does not know.
bool splitCurrentDirectory(std::wstring_view full, std::wstring* root, std::wstring* rest);

// The directory `rest` ("" or "\a\b") below `root`, as a path the system
// opens; the root itself ends in a backslash.
std::wstring directoryPath(std::wstring_view root, std::wstring_view rest);

// Whether `dir`, a folder as the user typed it ('\\' and '/' both separate),
// lies on the volume whose root is `root` (as splitCurrentDirectory gives
// it): sets `rest` to what follows its drive ("C:") or share
// ("\\server\share", "\\?\C:") prefix, "\\" for a share's root, or to
// `dir` itself when it has none. False when the prefix names another
// volume, or is a form it does not know.
bool onRootVolume(std::wstring_view root, std::string_view dir, std::string* rest);
