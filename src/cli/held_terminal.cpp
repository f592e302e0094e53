// HeldTerminal: the console's line ended, standard output held or passed
// on; heldRun: hopdir on one.
#include "cli/held_terminal.h"

#include <utility>

// Wraps another terminal so that one callback gets the exit code and the held output and settles
// the final code, whether the run returns or asks for the process to end.
HeldTerminal::HeldTerminal(Terminal& inner, bool through, Finish finish)
    : inner_(inner), through_(through), finish_(std::move(finish)) {}

Outcome HeldTerminal::currentDirectory(std::string* dir) { return inner_.currentDirectory(dir); }

void HeldTerminal::consoleWrite(std::string_view text) {
  // An empty write leaves the flag as it was; back() on an empty view is undefined.
  if (!text.empty()) lineOpen_ = text.back() != '\n';
  inner_.consoleWrite(text);
}

Outcome HeldTerminal::stdoutWrite(std::string_view text) {
  if (through_) return inner_.stdoutWrite(text);
  held_.append(text);
  return Outcome{};
}

bool HeldTerminal::environment(const char* name, std::string* value) {
  return inner_.environment(name, value);
}

std::string HeldTerminal::describe(int error) const { return inner_.describe(error); }

// done() runs first, as the inner call may not return.
void HeldTerminal::endProcess(int code) { inner_.endProcess(done(code)); }

int HeldTerminal::done(int code) {
  // searchMode calls endProcess and then returns its code, so heldRun can get here a second time;
  // finish_ still runs once.
  if (finished_) return code_;
  finished_ = true;
  if (lineOpen_) inner_.consoleWrite("\n");
  code_ = finish_(code, held_);
  return code_;
}

int heldRun(const TypedPlain& plain, Terminal& terminal, std::vector<std::string> args,
            bool through, HeldTerminal::Finish finish) {
  HeldTerminal held(terminal, through, std::move(finish));
  return held.done(runPlain(plain, held, std::move(args)));
}
