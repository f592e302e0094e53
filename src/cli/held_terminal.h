// The terminal the shells' modes of hopdir --typed run a search on: what
// it says on the console ends its own line, so that the shell's prompt or
// line starts afresh below it with no code of the shell's for that.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/typed.h"
#include "platform/terminal.h"

// Standard output is held (or, `through`, passed on) and handed to
// `finish` once the search is done, and a message on the console that
// does not end its line gets a line end then. `finish` returns the exit
// code.
class HeldTerminal : public Terminal {
 public:
  using Finish = std::function<int(int code, const std::string& out)>;
  HeldTerminal(Terminal& inner, bool through, Finish finish);

  Outcome currentDirectory(std::string* dir) override;
  void consoleWrite(std::string_view text) override;
  Outcome stdoutWrite(std::string_view text) override;
  bool environment(const char* name, std::string* value) override;
  std::string describe(int error) const override;
  // The search ends the process once it has said everything: the line
  // goes out before.
  void endProcess(int code) override;

  // The exit code, once the search is done (again: the same).
  int done(int code);

 private:
  Terminal& inner_;
  const bool through_;
  Finish finish_;
  std::string held_;
  bool lineOpen_ = false;
  bool finished_ = false;
  int code_ = 0;
};

// Runs `args` (args[0] the program) on a HeldTerminal over `terminal`:
// the exit code `finish` gives.
int heldRun(const TypedPlain& plain, Terminal& terminal, std::vector<std::string> args,
            bool through, HeldTerminal::Finish finish);
