// hopdir --init SHELL [--cmd NAME]: the shell code that defines c (and ci)
// for one shell, put together from the files built in, named NAME (and
// NAMEi) when asked.
#pragma once

#include <string>
#include <string_view>

struct ShellInit {
  bool ok = false;
  std::string text;  // the code, or the message that says why there is none
};

ShellInit shellInit(std::string_view shell, std::string_view name);
