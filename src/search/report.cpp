/*
 * Tells the console which call failed and why, then exits with 1.
 */
#include <string>

#include "platform/platform.h"
#include "search/search_state.h"

void reportFailure(std::string_view call, std::string_view cause) {
  std::string text = "hopdir: ";
  text.append(call).append(": ").append(cause);
  consoleWrite(text);
  processExit(1);
}
