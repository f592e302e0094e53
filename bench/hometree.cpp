// hometree DIR PROJECTS: builds a home folder shaped like a developer's in
// DIR (which must not exist yet), the same tree for the same PROJECTS on
// every run, and prints what it made.
//
// Documents, Downloads, Music, Pictures and the like hold a modest share;
// projects/ holds PROJECTS projects, each with src, a .git with its object
// folders and, for most, a node_modules of nested packages, and with them
// about 98% of the folders. Files are empty (only names are searched), made
// with mknod; folders with mkdir: no process per entry, so a million entries
// take seconds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Running totals for the closing summary. Every folder, file and link adds one to entries;
// hiddenFolders is a part of folders, not an addition to it.
struct Counts {
  long entries = 0, folders = 0, hiddenFolders = 0, links = 0;
};
Counts counts;
bool hidden = false;  // inside a folder whose name begins with '.'

// A fixed xorshift sequence: the tree depends on the arguments only.
std::uint64_t state = 0x9e3779b97f4a7c15ULL;
// All random choices draw from this one sequence, so adding, dropping or reordering a single draw
// changes everything built after it. The state must start non-zero, since xorshift maps 0 to 0.
std::uint64_t next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}
// Needs low <= high: a span of zero would divide by zero. For between(2, 8) the remainder of 7 is
// 0 to 6, so the result is 2 to 8.
int between(int low, int high) {  // inclusive
  return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
}
// Uses up one draw whatever the outcome; a percent of 0 or less is never true.
bool chance(int percent) { return between(1, 100) <= percent; }

// Reads errno, so call it straight after the failed call. What has been built so far stays on
// disk.
[[noreturn]] void die(const char* call, const std::string& path) {
  std::fprintf(stderr, "hometree: %s %s: %s\n", call, path.c_str(), std::strerror(errno));
  std::exit(1);
}

// Makes one level only, so parents must come first. A path that already exists ends the program,
// which is why callers keep sibling names distinct and why DIR must be new.
void folder(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0) die("mkdir", path);
  ++counts.entries;
  ++counts.folders;
  if (hidden) ++counts.hiddenFolders;
}
// Creates an empty regular file in a single call, with no descriptor to open and close.
void file(const std::string& path) {
  if (mknod(path.c_str(), S_IFREG | 0644, 0) != 0) die("mknod", path);
  ++counts.entries;
}
// For the few files that need content. O_EXCL makes an existing path an error, as in the other
// makers, and a short write counts as a failure too.
void text(const std::string& path, const std::string& content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) die("open", path);
  if (write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
    die("write", path);
  }
  close(fd);
  ++counts.entries;
}
// The target is stored as given and resolved from the link's own folder, so relative targets start
// there and not at the working directory.
void link(const std::string& target, const std::string& path) {
  if (symlink(target.c_str(), path.c_str()) != 0) die("symlink", path);
  ++counts.entries;
  ++counts.links;
}

// Marks everything made while it lives as under a hidden folder.
struct Hidden {
  // Initialised before the constructor body sets the flag, so it keeps the outer value and nested
  // guards restore correctly.
  bool was = hidden;
  Hidden() { hidden = true; }
  ~Hidden() { hidden = was; }
};

// The lengths of these lists feed the remainder in pick, so adding or removing a word changes the
// tree for the same arguments.
const char* const SYLLABLES[] = {
    "lo",   "da", "sh",   "re", "act",  "ex",   "press", "vue", "ba",  "bel",   "web",
    "pack", "ts", "lint", "es", "jest", "mo",   "ment",  "ax",  "ios", "chalk", "glob",
    "yar",  "gs", "core", "js", "util", "path", "fs",    "str", "ip",  "uuid",  "semver"};
const char* const WORDS[] = {"api",    "server", "client", "blog",  "shop",    "notes", "tools",
                             "parser", "game",   "site",   "bot",   "scraper", "cli",   "app",
                             "sync",   "ui",     "engine", "cache", "auth",    "data"};
const char* const KINDS[] = {"reports", "invoices", "letters", "taxes",  "travel",
                             "recipes", "manuals",  "school",  "health", "house"};

template <std::size_t N>
const char* pick(const char* const (&list)[N]) {
  return list[next() % N];
}

// Pads with zeros but never cuts: number(7, 4) is "0007" and number(12345, 4) is "12345", so
// different numbers give different names.
std::string number(int n, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, n);
  return buffer;
}
std::string hex(int digits) {
  static const char DIGITS[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < digits; ++i) s += DIGITS[next() % 16];
  return s;
}
// A name not yet in `taken`.
std::string packageName(std::set<std::string>& taken) {
  // Draws again on a repeat. The 33 syllables give over a thousand plain pairs, far more than the
  // 250 names the largest folder asks for, so the loop ends soon.
  for (;;) {
    std::string name = pick(SYLLABLES);
    name += pick(SYLLABLES);
    if (chance(40)) name += std::string("-") + pick(SYLLABLES);
    if (taken.insert(name).second) return name;
  }
}

void files(const std::string& dir, int n, const char* stem, const char* ext) {
  for (int i = 0; i < n; ++i) file(dir + "/" + stem + number(i, 4) + ext);
}

// One npm package; nested node_modules get likelier to stop at each depth.
void package(const std::string& dir, int depth) {
  folder(dir);
  text(dir + "/package.json", "{}\n");
  file(dir + "/README.md");
  file(dir + "/LICENSE");
  file(dir + "/index.js");
  folder(dir + "/lib");
  files(dir + "/lib", between(2, 8), "part", ".js");
  // The counter is also the suffix, so two subfolders that draw the same syllable still differ, as
  // in "core2" and "core1".
  for (int s = between(0, 2); s > 0; --s) {
    std::string sub = dir + "/lib/" + pick(SYLLABLES) + number(s, 1);
    folder(sub);
    files(sub, between(1, 5), "mod", ".js");
  }
  if (chance(50)) {
    folder(dir + "/dist");
    files(dir + "/dist", between(1, 4), "bundle", ".min.js");
  }
  if (chance(15)) {
    folder(dir + "/types");
    files(dir + "/types", between(1, 3), "index", ".d.ts");
  }
  // Top packages have depth 1, so the chances are 27, 19 and 11 percent at depths 1, 2 and 3.
  // Depth 4 never nests, which bounds the recursion.
  if (depth < 4 && chance(35 - 8 * depth)) {
    std::string nested = dir + "/node_modules";
    folder(nested);
    // A fresh set, as names need to be unique only within their own folder.
    std::set<std::string> taken;
    for (int k = between(1, 4); k > 0; --k) package(nested + "/" + packageName(taken), depth + 1);
  }
}

void nodeModules(const std::string& dir) {
  folder(dir);
  text(dir + "/.package-lock.json", "{}\n");
  std::set<std::string> taken;
  std::vector<std::string> names;
  // Counts direct children, each a package or a scope, so the packages can outnumber k.
  for (int k = between(60, 250); k > 0; --k) {
    if (chance(10)) {
      // A scope holds a few packages of one maker.
      std::string scope = dir + "/@" + packageName(taken);
      folder(scope);
      std::set<std::string> inScope;
      for (int j = between(1, 6); j > 0; --j) package(scope + "/" + packageName(inScope), 1);
    } else {
      // Only unscoped names are kept, because the links in .bin are built from them.
      names.push_back(packageName(taken));
      package(dir + "/" + names.back(), 1);
    }
  }
  // Declared after the packages are made, so they count as visible and only .bin counts as hidden.
  Hidden h;
  folder(dir + "/.bin");
  // Links every seventh package: 20 names give links for 0, 7 and 14. Each target leads from .bin
  // back to the index.js that package has already made.
  for (std::size_t i = 0; i < names.size(); i += 7) {
    link("../" + names[i] + "/index.js", dir + "/.bin/" + names[i]);
  }
}

void git(const std::string& dir) {
  // Set before the folder is made, so that .git itself counts as hidden along with all below it.
  Hidden h;
  folder(dir);
  text(dir + "/HEAD", "ref: refs/heads/main\n");
  text(dir + "/config", "[core]\n\trepositoryformatversion = 0\n");
  file(dir + "/description");
  file(dir + "/index");
  folder(dir + "/hooks");
  files(dir + "/hooks", 12, "hook", ".sample");
  folder(dir + "/info");
  file(dir + "/info/exclude");
  folder(dir + "/logs");
  file(dir + "/logs/HEAD");
  folder(dir + "/refs");
  folder(dir + "/refs/heads");
  file(dir + "/refs/heads/main");
  folder(dir + "/refs/tags");
  folder(dir + "/objects");
  folder(dir + "/objects/info");
  folder(dir + "/objects/pack");
  file(dir + "/objects/pack/pack-" + hex(40) + ".pack");
  // Loose objects: a folder for each first byte in use, a few objects in each.
  const int perFolder = between(1, 8);
  // The two digits of b name the folder: 171 is 10 * 16 + 11, hence "ab". About 85 percent of the
  // 256 are made.
  for (int b = 0; b < 256; ++b) {
    if (!chance(85)) continue;
    std::string objects = dir + "/objects/" + "0123456789abcdef"[b / 16];
    objects += "0123456789abcdef"[b % 16];
    folder(objects);
    // perFolder is drawn once per repository, so some are denser throughout. The 38 digits and the
    // folder's two make up a 40-digit object name.
    for (int k = between(1, perFolder); k > 0; --k) file(objects + "/" + hex(38));
  }
}

// src: modules up to three levels deep, a handful of files in each.
void sources(const std::string& dir, int depth, int& budget) {
  folder(dir);
  files(dir, between(2, 10), "file", ".ts");
  // Called with depth 1 at first: a further submodule has a 55 percent chance there and 40 at
  // depth 2, and depth 3 has none. The budget is shared by reference over the whole project, so
  // one branch's submodules leave fewer for the rest.
  while (budget > 0 && depth < 3 && chance(70 - 15 * depth)) {
    --budget;  // which also keeps the names apart
    sources(dir + "/" + pick(SYLLABLES) + pick(WORDS) + number(budget, 2), depth + 1, budget);
  }
}

void project(const std::string& dir, int index) {
  folder(dir);
  text(dir + "/README.md", "# project\n");
  text(dir + "/.gitignore", "node_modules/\nbuild/\n");
  git(dir + "/.git");
  // An upper limit on the module folders under src, nested ones included.
  int budget = between(20, 80);
  std::set<std::string> taken;
  folder(dir + "/src");
  while (budget > 0) {
    // Spent even when the name turns out to be taken, so the loop always ends; a repeat is
    // skipped, as making it again would stop the program.
    --budget;
    std::string name = std::string(pick(SYLLABLES)) + pick(WORDS);
    if (taken.insert(name).second) sources(dir + "/src/" + name, 1, budget);
  }
  folder(dir + "/tests");
  files(dir + "/tests", between(3, 20), "test", ".ts");
  // Three projects in four get node_modules; indexes 3, 7, 11 and so on get a Makefile and a build
  // folder instead.
  if (index % 4 != 3) {
    text(dir + "/package.json", "{}\n");
    nodeModules(dir + "/node_modules");
  } else {
    file(dir + "/Makefile");
    folder(dir + "/build");
    files(dir + "/build", between(5, 40), "obj", ".o");
  }
}

// The rest of a home, `scale` the size of one for a hundred projects.
void personal(const std::string& home, double scale) {
  // Cuts fractions but never goes below 1: with 50 projects scaled(400) is 200, and with one
  // project scaled(60) is 0.6 and becomes 1.
  auto scaled = [scale](int n) { return n * scale < 1 ? 1 : static_cast<int>(n * scale); };
  folder(home + "/Desktop");
  files(home + "/Desktop", 20, "note", ".txt");
  folder(home + "/Documents");
  // The years and kinds do not scale, so they weigh more in a home with few projects.
  for (int y = 2015; y <= 2024; ++y) {
    std::string year = home + "/Documents/" + std::to_string(y);
    folder(year);
    for (const char* kind : KINDS) {
      if (!chance(70)) continue;
      folder(year + "/" + kind);
      files(year + "/" + kind, between(1, 12), "doc", ".pdf");
    }
  }
  for (int w = scaled(400); w > 0; --w) {
    std::string work = home + "/Documents/work" + number(w, 4);
    folder(work);
    files(work, between(0, 6), "sheet", ".ods");
  }
  // Relative to Documents, so it leads to the last year made above; keep the two in step. The link
  // in Pictures works the same way.
  link("2024", home + "/Documents/current");
  folder(home + "/Downloads");
  files(home + "/Downloads", scaled(600), "download", ".zip");
  for (int d = scaled(60); d > 0; --d) {
    std::string unpacked = home + "/Downloads/archive" + number(d, 4);
    folder(unpacked);
    files(unpacked, between(1, 20), "entry", ".dat");
  }
  folder(home + "/Music");
  for (int a = scaled(500); a > 0; --a) {
    std::string artist = home + "/Music/artist" + number(a, 4);
    folder(artist);
    for (int b = between(1, 4); b > 0; --b) {
      std::string album = artist + "/album" + number(b, 2);
      folder(album);
      files(album, between(8, 15), "track", ".flac");
    }
  }
  folder(home + "/Pictures");
  for (int y = 2010; y <= 2024; ++y) {
    std::string year = home + "/Pictures/" + std::to_string(y);
    folder(year);
    for (int m = 1; m <= 12; ++m) {
      std::string month = year + "/" + number(m, 2);
      folder(month);
      files(month, scaled(between(10, 60)), "IMG_", ".jpg");
    }
  }
  link("2024", home + "/Pictures/this-year");
  folder(home + "/Videos");
  files(home + "/Videos", 30, "clip", ".mp4");
  folder(home + "/Templates");
  folder(home + "/Public");
  file(home + "/.bashrc");
  file(home + "/.profile");
  // From here to the end of the function every folder counts as hidden. The two dot files above
  // need no guard, as only folders have a hidden count.
  Hidden h;
  folder(home + "/.cache");
  for (int c = scaled(200); c > 0; --c) {
    // The number keeps the names distinct even when the two random digits repeat.
    std::string cache = home + "/.cache/" + hex(2) + number(c, 4);
    folder(cache);
    files(cache, between(1, 30), "blob", "");
  }
  folder(home + "/.config");
  for (int c = scaled(60); c > 0; --c) {
    std::string app = home + "/.config/" + pick(SYLLABLES) + pick(WORDS) + number(c, 3);
    folder(app);
    files(app, between(1, 8), "settings", ".conf");
  }
  folder(home + "/.local");
  folder(home + "/.local/share");
  folder(home + "/.ssh");
  file(home + "/.ssh/config");
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is no number, so that is refused here as well.
  if (argc != 3 || std::atoi(argv[2]) < 1) {
    std::fprintf(stderr, "usage: hometree DIR PROJECTS\n");
    return 2;
  }
  const std::string home = argv[1];
  const int projects = std::atoi(argv[2]);
  folder(home);
  counts = Counts{};  // the entries below it
  // Divides by a double, as 50 / 100 in integers would give a scale of 0.
  personal(home, projects / 100.0);
  // Taken before projects/ is made, so that folder counts towards its own share.
  const long before = counts.folders;
  const long hiddenBefore = counts.hiddenFolders;
  folder(home + "/projects");
  for (int p = 0; p < projects; ++p) {
    // The index at the end keeps projects apart when they draw the same two words.
    project(home + "/projects/" + pick(WORDS) + "-" + pick(WORDS) + number(p, 3), p);
  }
  const long inProjects = counts.folders - before;
  const long visible = counts.folders - counts.hiddenFolders;
  // Takes away only the hidden folders added since the snapshot: 1000 new folders, 300 of them
  // hidden, leave 700 visible.
  const long visibleInProjects = inProjects - (counts.hiddenFolders - hiddenBefore);
  std::printf(
      "%ld entries, %ld folders (%ld visible), %ld links; projects/ holds %.1f%% of the folders "
      "(%.1f%% of the visible ones)\n",
      counts.entries, counts.folders, visible, counts.links, 100.0 * inProjects / counts.folders,
      100.0 * visibleInProjects / visible);
  return 0;
}
