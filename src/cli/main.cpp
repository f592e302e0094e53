#include "cli/command.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  Platform& platform = systemPlatform(&argc, &argv);
  return commandMain(platform, argc, argv);
}
