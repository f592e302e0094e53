// The operating-system services that the command front end and the search
// use. There is one implementation per platform (platform_posix.cpp,
// platform_win32.cpp), chosen by the build, and a fake for the tests. Nothing
// outside src/platform knows which one it runs on.
//
// Paths handed in and out are "path strings": the components below the root
// of the current drive, each preceded by pathSeparator(); the root itself is
// the empty string. Names and paths are bytes (UTF-8 on Windows).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Attribute bits of a listed entry, with the values the search compares
// against. A directory that carries any bit besides FILE_DIRECTORY is never a
// candidate.
constexpr unsigned FILE_READONLY = 0x01;
constexpr unsigned FILE_HIDDEN = 0x02;
constexpr unsigned FILE_SYSTEM = 0x04;
constexpr unsigned FILE_DIRECTORY = 0x10;
constexpr unsigned FILE_ARCHIVED = 0x20;

// Prepares the process before anything else runs and may replace the
// argument vector (Windows re-splits its own command line and converts it to
// UTF-8). Never fails; the vector it leaves stays valid until exit.
void platformStart(int* argc, char*** argv);

// The separator between the components of a path string.
char pathSeparator();

// Stores the current directory as a path string without its leading
// separator (and without drive), "" at the root. Returns false on failure;
// lastErrorText() then says why.
bool currentDirectory(std::string* dir);

// Makes the directory named by the path string `path` ("" is the root) the
// working directory, the one listingOpen lists; an implementation may hold it
// open instead of changing the process's own. Returns false when it cannot be
// entered (missing, not a directory, no permission); the working directory is
// then unspecified.
bool enterDirectory(const char* path);

// One entry of a listing. `name` stays valid until the next listingNext or
// listingClose call.
struct ListedEntry {
  const char* name;
  std::size_t nameLength;
};

// Starts listing the working directory. Returns false when it cannot be
// listed; there is then nothing to close. Only one listing is open at a time.
bool listingOpen();

// Moves to the next entry, in the order the file system returns them, and
// returns true; returns false at the end or on any error, which ends the
// listing. Hidden and system entries may be left out here.
bool listingNext(ListedEntry* entry);

// The attribute bits of the entry that listingNext returned last. May cost a
// system call, so callers ask only for entries whose name they want.
unsigned listingAttributes();

// Ends the listing started by listingOpen.
void listingClose();

// Writes text to the user's console (the terminal), never to standard
// output; falls back to standard error where there is no console. Failures
// are ignored: there is nowhere left to report them.
void consoleWrite(std::string_view text);

// Writes all bytes of text to standard output. Returns false when they could
// not all be written; lastErrorText() then says why.
bool stdoutWrite(std::string_view text);

// Describes the cause of the last failed call above.
std::string lastErrorText();

// Ends the process with the exit code. Standard output carries no buffered
// bytes by then: stdoutWrite writes through.
[[noreturn]] void processExit(int code);
