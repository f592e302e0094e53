/*
 * Turns the leading arguments into an Options, stopping at the first fragment, after "--", or at
 * the first error. parseOptions walks argv with firstFragment as its index, and takeArgument moves
 * that same index on when an option's argument stands separately. Errors are not printed here,
 * only recorded in unknown or missingArgument.
 */
#include "cli/options.h"

#include <string_view>

namespace {

// Takes the argument of option `name` (or of its short form `letter`, when
// given) at argv[*i], stepping over it: false when argv[*i] is neither.
bool takeArgument(int argc, char** argv, int* i, std::string_view name, std::string_view letter,
                  std::vector<std::string>* into, std::string* missing) {
  std::string_view arg(argv[*i]);
  for (std::string_view form : {name, letter}) {
    // An empty letter means there is no short form; unless skipped, it would match every argument.
    if (form.empty() || !arg.starts_with(form)) continue;
    std::string_view rest = arg.substr(form.size());
    if (rest.empty()) {
      if (*i + 1 < argc) {
        // Leaves *i on the argument itself; the loop in parseOptions then steps past it.
        into->emplace_back(argv[++*i]);
      } else {
        *missing = form;
      }
      return true;
    }
    if (form == letter) {
      into->emplace_back(rest);  // -CDIR
      return true;
    }
    // "--from=DIR" gives DIR and "--from=" an empty string, while "--fromage" matches no form and
    // ends up in unknown.
    if (rest[0] == '=') {
      into->emplace_back(rest.substr(1));
      return true;
    }
  }
  return false;
}

}  // namespace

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
    } else if (arg == "--one-file-system") {
      o.oneFileSystem = true;
    } else if (takeArgument(argc, argv, &o.firstFragment, "--from", "-C", &o.from,
                            &o.missingArgument) ||
               takeArgument(argc, argv, &o.firstFragment, "--exclude", "", &o.exclude,
                            &o.missingArgument) ||
               takeArgument(argc, argv, &o.firstFragment, "--init", "", &o.init,
                            &o.missingArgument) ||
               takeArgument(argc, argv, &o.firstFragment, "--cmd", "", &o.cmd,
                            &o.missingArgument)) {
      // firstFragment stays on the option that lacks its argument.
      if (!o.missingArgument.empty()) break;
    } else {
      o.unknown = arg;
      break;
    }
  }
  return o;
}
