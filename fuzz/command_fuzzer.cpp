// Runs the whole command over the fake platform on a tree and an argument
// vector decoded from the input, and compares exit code, standard output and
// console text with a plain recursive search written here, and with the same
// run with worker threads walking ahead, which must match it byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fake_platform.h"
#include "reference.h"
#include "search/shown.h"

namespace {

// Reads the input front to back; past its end every byte is 0.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  std::uint8_t byte() { return at < size ? data[at++] : 0; }
};

struct Dir {
  std::string slashPath;  // as fakeAdd takes it, "" for the root
  std::string name;       // as listed, "" for the root
};

// A folder name that --exclude keeps out, letters in either case; "" for none.
std::string excludedName;

struct Expected {
  int exitCode;
  std::string out;
  std::string console;
  std::vector<std::string> all = {};  // every path, for --list
};

// Up to n characters, most from a few letters that collide across letter case
// (and, for '[' and '{', bytes one lowercasing step apart), the rest as given.
std::string decodeText(Reader& in, std::size_t n) {
  static const char letters[] = {'a', 'b', 'A', 'B', '.', ' ', '[', '{', '\xe1', '\xc1'};
  std::string text;
  while (n-- > 0 && in.at < in.size) {
    std::uint8_t b = in.byte();
    text.push_back(b < 0xA0 ? letters[b % sizeof letters] : static_cast<char>(in.byte()));
  }
  return text;
}

// A name as a file system could hold it: no separator, no NUL, not empty.
std::string decodeName(Reader& in, const FakeWorld& w) {
  std::uint8_t length = in.byte();
  std::size_t n = length < 0xF0 ? length % 12 + 1 : (length - 0xEF) * 20;
  std::string raw = decodeText(in, n);
  std::string name;
  for (char c : raw) {
    if (c != '\0' && c != '/' && c != w.files.separator) name.push_back(c);
  }
  return name.empty() ? "_" : name;
}

// Adds up to 48 entries under folders made so far; the listing order is the
// order of the input. Most are folders; some are files, and some links to a
// folder made so far (loops included) or to nothing. Returns the folders, the
// root first.
std::vector<Dir> decodeTree(Reader& in, FakeWorld& w) {
  std::vector<Dir> dirs{{"", ""}};
  int count = in.byte() % 49;
  for (int i = 0; i < count; ++i) {
    // Small values pick the folders made last, so deep chains come easily.
    const Dir parent = dirs[dirs.size() - 1 - in.byte() % dirs.size()];
    std::uint8_t kindByte = in.byte();
    std::uint8_t flags = in.byte();
    std::string name = decodeName(in, w);

    // Names are unique within a folder, as on a disk.
    const FakeDir& siblings = w.fakeDir(parent.slashPath);
    if (std::find(siblings.entries.begin(), siblings.entries.end(), name) !=
        siblings.entries.end()) {
      continue;
    }
    std::string path = parent.slashPath + "/" + name;
    if (kindByte >= 0xE0) {
      std::string target = kindByte >= 0xF8 ? "/nowhere" : dirs[flags % dirs.size()].slashPath;
      w.fakeAdd(path, FakeKind::Link, target);
      continue;
    }
    if (kindByte >= 0xC0) {
      w.fakeAdd(path, FakeKind::File);
      continue;
    }
    w.fakeAdd(path);
    dirs.push_back({path, name});
    FakeDir& node = w.fakeDir(path);
    node.enterable = (flags & 0x0F) != 0x0F;
    node.listable = (flags & 0xF0) != 0xF0;
  }
  std::uint8_t rootFlags = in.byte();
  w.fakeDir("").enterable = rootFlags != 0xFF;
  w.fakeDir("").listable = rootFlags != 0xFE;
  return dirs;
}

std::string decodeFragment(Reader& in, const std::vector<Dir>& dirs) {
  std::uint8_t mode = in.byte();
  std::string fragment;
  switch (mode & 3) {
    case 0:
      fragment = decodeText(in, in.byte() % 16);
      break;
    case 3:  // a long run of one byte, or nothing
      if (mode & 0x10) fragment.assign((in.byte() + 1) * 4, static_cast<char>(in.byte()));
      break;
    default: {  // a piece of a folder's name, so that matches are common
      const std::string& name = dirs[in.byte() % dirs.size()].name;
      std::size_t start = in.byte() % (name.size() + 1);
      fragment = name.substr(start, in.byte() % (name.size() - start + 1));
    }
  }
  if (mode & 0x04) {
    for (char& c : fragment) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  if (mode & 0x08) fragment.insert(0, ".");
  if ((mode & 0xF0) == 0xF0) fragment.insert(fragment.size() / 2, "/");
  if ((mode & 0xF0) == 0xE0) fragment.insert(fragment.size() / 2, "\\");
  // An argument vector cannot carry a NUL.
  fragment.erase(std::remove(fragment.begin(), fragment.end(), '\0'), fragment.end());
  return fragment;
}

// Follows a path string from the root as a kernel would: every folder passed
// through must be enterable, each link counts, and no more than 40 may be
// followed. Returns the folder's own path, or false.
bool referenceResolve(const FakeWorld& w, const std::string& path, std::string* real, int* links) {
  std::string at;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t next = path.find(w.files.separator, i + 1);
    if (next == std::string::npos) next = path.size();
    std::string name = path.substr(i + 1, next - i - 1);
    i = next;
    if (!w.files.dirs.at(at).enterable) return false;
    auto node = w.files.nodes.find(at + w.files.separator + name);
    if (node == w.files.nodes.end() || node->second.kind == FakeKind::File) return false;
    if (node->second.kind == FakeKind::Dir) {
      at += w.files.separator + name;
      continue;
    }
    if (++*links > 40 || !referenceResolve(w, node->second.target, &at, links)) return false;
  }
  *real = at;
  return true;
}

// Complete paths below `dir` (the folder's own path `real`, reached over
// `links` links) for fragments k onwards, in trial order: candidates are
// folders and links that lead to folders, "." and ".." left out, ranked by
// where the lowercased fragment begins in the lowercased name, ties in
// listing order, tried depth first. A folder that cannot be entered or
// listed yields nothing; a result must resolve from the root and be
// enterable. Gives up (false) after `budget` steps.
bool referenceFind(const FakeWorld& w, const std::string& dir, const std::string& real, int links,
                   const std::vector<std::string>& fragments, std::size_t k,
                   std::vector<std::string>* found, long* budget) {
  if (--*budget < 0) return false;
  const FakeDir& node = w.files.dirs.at(real);
  if (!node.enterable || !node.listable) return true;
  std::string fragment = referenceLower(fragments[k]);
  std::vector<std::pair<int, std::string>> ranked;
  for (const std::string& name : node.entries) {
    if (name == "." || name == "..") continue;
    if (!excludedName.empty() && referenceLower(name) == referenceLower(excludedName)) continue;
    int pos = referencePosition(referenceLower(name), fragment);
    if (pos == 0) continue;
    auto behind =
        std::find_if(ranked.begin(), ranked.end(), [pos](const auto& r) { return r.first > pos; });
    ranked.insert(behind, {pos, name});
  }
  for (const auto& [pos, name] : ranked) {
    const FakeNode& entry = w.files.nodes.at(real + w.files.separator + name);
    std::string childReal = real + w.files.separator + name;
    int childLinks = links;
    if (entry.kind == FakeKind::File) continue;
    if (entry.kind == FakeKind::Link) {
      int resolved = 0;
      if (++childLinks > 40 || !referenceResolve(w, entry.target, &childReal, &resolved)) continue;
    }
    std::string path = dir + w.files.separator + name;
    if (k + 1 == fragments.size()) {
      std::string atEnd;
      int total = 0;
      if (referenceResolve(w, path, &atEnd, &total) && w.files.dirs.at(atEnd).enterable) {
        found->push_back(path);
      }
      continue;
    }
    if (!referenceFind(w, path, childReal, childLinks, fragments, k + 1, found, budget)) {
      return false;
    }
  }
  return true;
}

// With `from`, below the folder `cwd` as --from names it: fragments as typed.
Expected reference(const FakeWorld& w, std::vector<std::string> fragments, const std::string& cwd,
                   bool from) {
  std::string start;
  if (from) {
    start = cwd;
  } else if (!fragments.empty() && fragments[0].starts_with(".")) {
    fragments[0].erase(0, 1);
    start = cwd;
  }
  // The folder --from names is checked first; on the fake only a folder
  // that cannot be entered fails it.
  std::string real;
  int links = 0;
  if (from && (!referenceResolve(w, start, &real, &links) || !w.files.dirs.at(real).enterable)) {
    return {1, "", "hopdir: --from " + shownPath(start, w.files.separator) + ": Permission denied"};
  }
  for (const std::string& f : fragments) {
    if (f.find_first_of("/\\") != std::string::npos) {
      return {1, "", "Use blank instead of backslash or slash!"};
    }
  }
  std::vector<std::string> found;
  long budget = 20000;
  if (!referenceFind(w, start, start, 0, fragments, 0, &found, &budget)) return {-1, "", ""};
  if (found.empty()) return {1, "", "Sorry, similar names not found."};
  if (!w.terminal.stdoutFailure.empty()) {
    return {1, "", "hopdir: write to standard output: No space left on device"};
  }
  return {0, "cd " + found.front(), "", found};
}

// The banner's words are free; its line end and the usage line are not.
bool isUsage(const FakeWorld& w, const std::string& console) {
  const std::string sep(1, w.files.separator);
  const std::string usage =
      "\n\rhopdir: changing to " + sep + "abcdef" + sep + "ghijklm enter:  c ab gh  or  c a jkl\n";
  if (console.size() <= usage.size() || !console.ends_with(usage)) return false;
  std::string banner = console.substr(0, console.size() - usage.size());
  return banner.find_first_of("\r\n") == std::string::npos;
}

std::string quoted(const std::string& s) {
  std::string q = "\"";
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      q.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      q += hex;
    }
  }
  return q + "\"";
}

// Prints the decoded case, so a finding can be written down as a test.
[[noreturn]] void fail(const FakeWorld& w, const std::vector<std::string>& args,
                       const std::string& cwd, const Expected& want, const FakeRun& got,
                       unsigned threads = 1) {
  std::fprintf(stderr, "separator %c, stdout %s, %u threads\n", w.files.separator,
               w.terminal.stdoutFailure.empty() ? "works" : "fails", threads);
  static const char* const kinds[] = {"dir", "file", "link"};
  for (const auto& [path, dir] : w.files.dirs) {
    std::fprintf(stderr, "dir %s%s%s\n", quoted(path).c_str(), dir.enterable ? "" : " no-enter",
                 dir.listable ? "" : " no-list");
    for (const std::string& name : dir.entries) {
      const FakeNode& node = w.files.nodes.at(path + w.files.separator + name);
      std::fprintf(stderr, "  %s %s %s\n", quoted(name).c_str(), kinds[static_cast<int>(node.kind)],
                   quoted(node.target).c_str());
    }
  }
  std::fprintf(stderr, "cwd %s\nargs", quoted(cwd).c_str());
  for (const std::string& a : args) std::fprintf(stderr, " %s", quoted(a).c_str());
  std::fprintf(stderr, "\nwant %d %s %s\ngot  %d %s %s\n", want.exitCode, quoted(want.out).c_str(),
               quoted(want.console).c_str(), got.exitCode, quoted(got.out).c_str(),
               quoted(got.console).c_str());
  std::abort();
}

// The run again with `threads` walking, the workers from the first folder
// listed: nothing it writes or says may differ from `one`'s.
void compareThreaded(FakeWorld& w, const std::vector<std::string>& args,
                     const std::vector<std::string>& argv, const std::string& cwd,
                     const FakeRun& one, unsigned threads) {
  w.files.threads = threads;
  w.terminal.variables["HOPDIR_PARALLEL_AFTER"] = "0";
  FakeRun many = w.fakeRun(argv, cwd);
  w.files.threads = 1;
  w.terminal.variables.clear();
  if (many.exitCode != one.exitCode || many.out != one.out || many.console != one.console) {
    fail(w, args, cwd, {one.exitCode, one.out, one.console}, many, threads);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  FakeWorld w;
  std::uint8_t flags = in.byte();
  if (flags & 0x01) w.files.separator = '\\';
  if ((flags & 0x06) == 0x06) w.terminal.stdoutFailure = "No space left on device";

  std::vector<Dir> dirs = decodeTree(in, w);
  std::string cwd = dirs[in.byte() % dirs.size()].slashPath;
  // Now and then one folder's name excluded, its wildcards escaped, and the
  // start given by --from.
  excludedName.clear();
  std::vector<std::string> options;
  if (flags & 0x08) {
    excludedName = dirs[in.byte() % dirs.size()].name;
    std::string pattern;
    for (char c : excludedName) {
      if (c == '*' || c == '?' || c == '[' || c == '\\') pattern.push_back('\\');
      pattern.push_back(c);
    }
    if (!pattern.empty()) options.insert(options.end(), {"--exclude", pattern});
  }
  // A real folder is never named "." or "..": --from takes those as steps.
  bool from = (flags & 0x10) != 0;
  for (std::size_t at = 0; at < cwd.size();) {
    std::size_t end = std::min(cwd.find('/', at + 1), cwd.size());
    std::string_view name = std::string_view(cwd).substr(at + 1, end - at - 1);
    if (name == "." || name == "..") from = false;
    at = end;
  }
  // Mostly a few fragments, now and then many levels.
  std::uint8_t count = in.byte();
  std::vector<std::string> args(count < 0xE0 ? count % 5 : count - 0xE0 + 5);
  for (std::string& a : args) a = decodeFragment(in, dirs);

  std::string nativeCwd = cwd;
  std::replace(nativeCwd.begin(), nativeCwd.end(), '/', w.files.separator);
  if (from) options.insert(options.end(), {"-C", nativeCwd.empty() ? "/" : nativeCwd});
  // Fragments may begin with "-"; "--" keeps them fragments.
  std::vector<std::string> plain = options;
  plain.push_back("--");
  plain.insert(plain.end(), args.begin(), args.end());
  FakeRun got = w.fakeRun(plain, cwd);

  if (args.empty()) {
    if (got.exitCode != 1 || !got.out.empty() || !isUsage(w, got.console)) {
      fail(w, plain, cwd, {1, "", "<banner and usage>"}, got);
    }
    return 0;
  }
  Expected want = reference(w, args, nativeCwd, from);
  if (want.exitCode < 0) return 0;  // too big for the plain reference
  const unsigned threads = (flags >> 5) % 4 + 2;
  compareThreaded(w, args, plain, cwd, got, threads);
  if (want.exitCode == 0) {
    // Every path, in trial order.
    std::vector<std::string> listed = options;
    listed.insert(listed.end(), {"--list", "--"});
    listed.insert(listed.end(), args.begin(), args.end());
    FakeRun all = w.fakeRun(listed, cwd);
    std::string lines;
    for (const std::string& p : want.all) lines += p + "\n";
    if (all.exitCode != 0 || all.out != lines) fail(w, listed, cwd, {0, lines, ""}, all);
    compareThreaded(w, args, listed, cwd, all, threads);
  }
  // Where a search failed is the walk's own account; the reference checks
  // that it failed.
  const std::string notFound = "Sorry, similar names not found.";
  bool sameConsole =
      want.console == notFound ? got.console.starts_with(notFound) : got.console == want.console;
  if (got.exitCode != want.exitCode || got.out != want.out || !sameConsole) {
    fail(w, plain, cwd, want, got);
  }
  return 0;
}
