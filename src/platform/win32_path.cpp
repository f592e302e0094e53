#include "platform/win32_path.h"

#include <algorithm>

namespace {

bool startsWith(std::wstring_view s, std::wstring_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The end of the "server\share" part that begins at `from`, or npos.
std::size_t shareEnd(std::wstring_view s, std::size_t from) {
  std::size_t server = s.find(L'\\', from);
  if (server == std::wstring_view::npos || server == from) return std::wstring_view::npos;
  std::size_t share = s.find(L'\\', server + 1);
  return share == std::wstring_view::npos ? s.size() : share;
}

}  // namespace

bool splitCurrentDirectory(std::wstring_view full, std::wstring* root, std::wstring* rest) {
  std::size_t end;
  // The UNC forms are tested first: the shorter prefixes below match them too, and would take UNC
  // for the root's name.
  if (startsWith(full, L"\\\\?\\UNC\\") || startsWith(full, L"\\\\.\\UNC\\")) {
    end = shareEnd(full, 8);
    if (end == std::wstring_view::npos) return false;
    *root = L"\\\\?\\UNC\\";
    root->append(full.substr(8, end - 8));
  } else if (startsWith(full, L"\\\\?\\") || startsWith(full, L"\\\\.\\")) {
    end = std::min(full.find(L'\\', 4), full.size());
    *root = L"\\\\?\\";
    root->append(full.substr(4, end - 4));
  } else if (startsWith(full, L"\\\\")) {
    end = shareEnd(full, 2);
    if (end == std::wstring_view::npos) return false;
    *root = L"\\\\?\\UNC\\";
    root->append(full.substr(2, end - 2));
  } else if (full.size() >= 2 && full[1] == L':') {
    end = 2;
    *root = L"\\\\?\\";
    root->append(full.substr(0, 2));
  } else {
    return false;
  }
  std::wstring_view below = full.substr(end);
  while (!below.empty() && below.back() == L'\\') below.remove_suffix(1);
  rest->assign(below);
  return true;
}

std::wstring directoryPath(std::wstring_view root, std::wstring_view rest) {
  std::wstring path(root);
  path.append(rest.empty() ? L"\\" : rest);
  return path;
}
