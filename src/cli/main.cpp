#include "cli/command.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platformStart(&argc, &argv);
  return commandMain(argc, argv);
}
