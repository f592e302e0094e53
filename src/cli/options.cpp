#include "cli/options.h"

#include <string_view>

Options parseOptions(int argc, char** argv) {
  Options o;
  for (; o.firstFragment < argc; ++o.firstFragment) {
    std::string_view arg(argv[o.firstFragment]);
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--") {
      ++o.firstFragment;
      break;
    }
    if (arg == "-h" || arg == "--help") {
      o.help = true;
    } else if (arg == "-V" || arg == "--version") {
      o.version = true;
    } else if (arg == "-l" || arg == "--list") {
      o.list = true;
    } else if (arg == "-0" || arg == "--null") {
      o.list = o.nulEnded = true;
    } else {
      o.unknown = arg;
      break;
    }
  }
  return o;
}
