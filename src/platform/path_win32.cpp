/*
 * Converts between the path forms that users and the system write and the one the Win32 calls
 * take. splitCurrentDirectory cuts a start directory into a root and the part below it,
 * directoryPath joins such a pair again, and onRootVolume tests a typed folder against that root.
 * The test reads the root by fixed character positions, so it relies on the exact shape the split
 * builds. Drive letters and share names match whatever their case.
 */
#include "platform/path_win32.h"

#include <windows.h>

#include <algorithm>

#include "platform/text_win32.h"

namespace {

bool startsWith(std::wstring_view s, std::wstring_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The end of the "server\share" part that begins at `from`, or npos.
std::size_t shareEnd(std::wstring_view s, std::size_t from) {
  // An empty server name, or one with no backslash after it, gives npos; a share that runs to the
  // end of the text ends at its size.
  std::size_t server = s.find(L'\\', from);
  if (server == std::wstring_view::npos || server == from) return std::wstring_view::npos;
  std::size_t share = s.find(L'\\', server + 1);
  return share == std::wstring_view::npos ? s.size() : share;
}

bool separator(char c) { return c == '\\' || c == '/'; }

// Names as Windows compares them: case folded, whatever the letters.
bool sameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

bool splitCurrentDirectory(std::wstring_view full, std::wstring* root, std::wstring* rest) {
  std::size_t end;
  // The UNC forms come first because they also begin with the shorter prefix tested next, which
  // would take "UNC" for the root's name.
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
  // "C:\a\b" leaves "\a\b" here; "C:\" leaves "\", which is trimmed to "", the form for the root.
  std::wstring_view below = full.substr(end);
  while (!below.empty() && below.back() == L'\\') below.remove_suffix(1);
  rest->assign(below);
  return true;
}

std::wstring directoryPath(std::wstring_view root, std::wstring_view rest) {
  std::wstring path(root);
  // Without the backslash, "\\?\C:" would name the volume's device instead of its top folder.
  path.append(rest.empty() ? L"\\" : rest);
  return path;
}

bool onRootVolume(std::wstring_view root, std::string_view dir, std::string* rest) {
  auto twoSeparators = [&] { return dir.size() >= 2 && separator(dir[0]) && separator(dir[1]); };
  bool share = false;
  if (twoSeparators() && dir.size() >= 4 && (dir[2] == '?' || dir[2] == '.') && separator(dir[3])) {
    dir.remove_prefix(4);  // "\\?\C:\a", "\\?\UNC\server\share\a"
    if (dir.size() >= 4 && sameName(wideFromUtf8(dir.substr(0, 3)), L"UNC") && separator(dir[3])) {
      dir.remove_prefix(4);
      share = true;
    } else if (!(dir.size() >= 2 && dir[1] == ':')) {
      return false;  // a device or volume name, no drive
    }
  } else if (twoSeparators()) {
    dir.remove_prefix(2);
    share = true;
  }
  if (share) {
    std::size_t server = dir.find_first_of("\\/");
    if (server == 0 || server == std::string_view::npos) return false;
    std::size_t end = std::min(dir.find_first_of("\\/", server + 1), dir.size());
    if (end == server + 1) return false;
    std::wstring name = wideFromUtf8(dir.substr(0, server));
    name.append(L"\\").append(wideFromUtf8(dir.substr(server + 1, end - server - 1)));
    // For "\\srv\pub\a", server is 3 and end is 7 by now, so the name is "srv\pub" and rest
    // becomes "\a". The prefix test must come first: it ensures that root has the 8 characters
    // substr skips.
    if (!startsWith(root, L"\\\\?\\UNC\\") || !sameName(root.substr(8), name)) return false;
    rest->assign(end < dir.size() ? dir.substr(end) : "\\");
    return true;
  }
  if (dir.size() >= 2 && dir[1] == ':') {
    const wchar_t letter[1] = {static_cast<wchar_t>(static_cast<unsigned char>(dir[0]))};
    // A drive root is exactly "\\?\C:", six characters with the letter at 4 and the colon at 5.
    if (root.size() != 6 || !startsWith(root, L"\\\\?\\") || root[5] != L':' ||
        !sameName(root.substr(4, 1), std::wstring_view(letter, 1))) {
      return false;
    }
    rest->assign(dir.substr(2));
    return true;
  }
  rest->assign(dir);
  return true;
}
