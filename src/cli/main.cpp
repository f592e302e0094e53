/*
 * Sets up the platform's files and terminal, then returns commandMain's exit code.
 */
#include "cli/command.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  System system = systemPlatform(&argc, &argv);
  return commandMain(system.files, system.terminal, argc, argv);
}
