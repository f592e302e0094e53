// What the command has of the process around it: the console, standard
// output, the environment and the current directory. Only the command uses
// it, on its own thread. One implementation per platform and a fake for the
// tests, as for the file system.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Stores the current directory as a path string without its leading
  // separator (and without drive), "" at the root.
  virtual Outcome currentDirectory(std::string* dir) = 0;

  // Writes text to the user's console (the terminal), never to standard
  // output; falls back to standard error where there is no console. Failures
  // are ignored: there is nowhere left to report them.
  virtual void consoleWrite(std::string_view text) = 0;

  // Writes all bytes of text to standard output, waiting while it is full.
  // Nothing when the reader has gone away (a closed pipe).
  virtual Outcome stdoutWrite(std::string_view text) = 0;

  // Stores the value of the environment variable `name`; false when it is
  // not set.
  virtual bool environment(const char* name, std::string* value) = 0;

  // The words for an Outcome's error code.
  virtual std::string describe(int error) const = 0;

  // Ends the process with exit code `code` at once, without waiting for
  // threads still at work: everything the command had to say is written.
  // Returns where the caller is to end it (one thread, or a test).
  virtual void endProcess(int code) { (void)code; }
};
