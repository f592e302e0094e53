// Differential test of the real binary: random trees on tmpfs (folders, links
// to folders, to files, dangling links, links to "." and "..", hidden names,
// mixed case, ties in rank) searched by hopdir and by the plain recursive
// search below, which reads each folder with readdir and asks stat about each
// entry. The first result must agree, and so must --list, every result in
// trial order. Some cases start by --from instead of ".", and some exclude
// names by a pattern. The walk with worker threads, forced on from the first
// folder listed, must say byte for byte what the walk on one thread says,
// the not-found message's words included.
//
//   e2e_differential HOPDIR [SEED [CASES]]
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int MAX_LINKS = 40;        // the kernel's limit for one path
constexpr long NODE_BUDGET = 20000;  // a case the reference cannot finish is drawn again
const std::string NOT_FOUND = "Sorry, similar names not found.";

std::mt19937 rng;

int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
bool chance(int percent) { return below(100) < percent; }

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "differential: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(2);
}

// ---- The reference search, written plainly ---------------------------------

std::string lowered(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// A shell pattern of letters, "*", "?" and sets ("[ab]", "[!a]", "[a-b]",
// small letters only) against a whole name, letters in either case: the plain
// recursive reading.
bool excluded(std::string_view p, std::string_view n) {
  if (p.empty()) return n.empty();
  if (p[0] == '*') return excluded(p.substr(1), n) || (!n.empty() && excluded(p, n.substr(1)));
  if (n.empty()) return false;
  const char c = lowered(std::string(1, n[0]))[0];
  if (p[0] == '[') {
    const size_t end = p.find(']', 2);
    const bool negated = p[1] == '!';
    bool in = false;
    for (size_t i = negated ? 2 : 1; i < end; ++i) {
      if (i + 2 < end && p[i + 1] == '-') {
        in = in || (c >= p[i] && c <= p[i + 2]);
        i += 2;
      } else {
        in = in || c == p[i];
      }
    }
    return in != negated && excluded(p.substr(end + 1), n.substr(1));
  }
  return (p[0] == '?' || lowered(std::string(1, p[0]))[0] == c) &&
         excluded(p.substr(1), n.substr(1));
}

struct Reference {
  std::vector<std::string> fragments;  // the first without its full stop
  std::vector<std::string> results;    // complete paths in trial order
  size_t wanted = 0;                   // stop after this many (0: all)
  long nodes = 0;
  std::string exclude;  // a pattern of names that are never candidates, if any

  bool done() const { return wanted != 0 && results.size() >= wanted; }

  void search(const std::string& path, size_t level, int links) {
    if (++nodes > NODE_BUDGET || done()) return;
    struct Candidate {
      std::string name;
      size_t position;
      bool link;
    };
    std::vector<Candidate> candidates;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return;
    const std::string fragment = lowered(fragments[level]);
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name[0] == '.') continue;  // hidden, and "." and ".."
      if (!exclude.empty() && excluded(exclude, name)) continue;
      const std::string child = path + "/" + name;
      struct stat followed, own;
      if (stat(child.c_str(), &followed) != 0 || !S_ISDIR(followed.st_mode)) continue;
      if (lstat(child.c_str(), &own) != 0) continue;
      const size_t position = lowered(name).find(fragment);
      if (position == std::string::npos) continue;
      candidates.push_back({name, position, S_ISLNK(own.st_mode)});
    }
    closedir(dir);
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.position < b.position; });
    for (const Candidate& c : candidates) {
      const int route = links + (c.link ? 1 : 0);
      if (route > MAX_LINKS) continue;
      const std::string child = path + "/" + c.name;
      if (level + 1 == fragments.size()) {
        results.push_back(child);
        if (done()) return;
      } else {
        search(child, level + 1, route);
      }
    }
  }
};

// ---- Random trees ----------------------------------------------------------

struct Tree {
  std::string root;
  std::vector<std::string> dirs;  // real folders, the root first
  std::vector<int> depth;
  std::vector<std::string> files;
};

std::string randomName() {
  static const char* const pieces[] = {"a", "b", "A", "B", "x", "ab", "ba", "\xc3\x89"};
  std::string name = chance(10) ? "." : "";
  for (int n = 1 + below(3); n > 0; --n) name += pieces[below(8)];
  return name;
}

std::string freshName(const std::string& dir) {
  for (;;) {
    std::string name = randomName();
    struct stat st;
    if (lstat((dir + "/" + name).c_str(), &st) != 0) return name;
  }
}

void grow(Tree& tree, size_t index) {
  const std::string dir = tree.dirs[index];
  const int d = tree.depth[index];
  for (int n = below(d == 0 ? 6 : 5); n > 0; --n) {
    const std::string path = dir + "/" + freshName(dir);
    if (d < 3 && chance(65)) {
      if (mkdir(path.c_str(), 0755) != 0) die("mkdir " + path);
      tree.dirs.push_back(path);
      tree.depth.push_back(d + 1);
      grow(tree, tree.dirs.size() - 1);
    } else {
      const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd < 0) die("create " + path);
      close(fd);
      tree.files.push_back(path);
    }
  }
}

void symlinkOrDie(const std::string& target, const std::string& path) {
  if (symlink(target.c_str(), path.c_str()) != 0) die("symlink " + path);
}

// Links go in after every folder exists. ".." only below the root, so that
// no route leaves the tree.
void addLinks(Tree& tree) {
  const size_t dirs = tree.dirs.size();
  for (int n = below(6); n > 0; --n) {
    const size_t at = static_cast<size_t>(below(static_cast<int>(dirs)));
    const std::string path = tree.dirs[at] + "/" + freshName(tree.dirs[at]);
    switch (below(6)) {
      case 0:
        symlinkOrDie(".", path);
        break;
      case 1:
        symlinkOrDie(tree.depth[at] > 0 ? ".." : ".", path);
        break;
      case 2:
        if (!tree.files.empty()) {
          symlinkOrDie(tree.files[static_cast<size_t>(below(static_cast<int>(tree.files.size())))],
                       path);
          break;
        }
        [[fallthrough]];
      case 3:
        symlinkOrDie(tree.root + "/missing", path);
        break;
      default:
        symlinkOrDie(tree.dirs[static_cast<size_t>(below(static_cast<int>(dirs)))], path);
        break;
    }
  }
}

std::string randomFragment() {
  static const char* const pieces[] = {"a", "b", "A", "B", "x", "\xc3\xa9", "\xc3\x89"};
  std::string fragment;
  for (int n = below(3); n > 0; --n) fragment += pieces[below(chance(90) ? 5 : 7)];
  return fragment;
}

std::string randomPattern() {
  static const char* const pieces[] = {"a", "b",    "A",    "x",     "*",
                                       "?", "[ab]", "[!a]", "[a-b]", "\xc3\xa9"};
  std::string pattern;
  for (int n = 1 + below(3); n > 0; --n) pattern += pieces[below(10)];
  return pattern;
}

std::vector<std::string> namesIn(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.push_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

// Fragments taken from the names along a random route down from START, case
// flipped at random, so that most of these cases find something.
std::vector<std::string> routeFragments(const std::string& start, int count) {
  std::vector<std::string> fragments;
  std::string path = start;
  while (static_cast<int>(fragments.size()) < count) {
    const std::vector<std::string> names = namesIn(path);
    if (names.empty()) break;
    const std::string name = names[static_cast<size_t>(below(static_cast<int>(names.size())))];
    const size_t from = static_cast<size_t>(below(static_cast<int>(name.size())));
    std::string fragment = name.substr(from, static_cast<size_t>(below(3)));
    for (char& c : fragment) {
      if (chance(30) && std::isalpha(static_cast<unsigned char>(c)))
        c = static_cast<char>(c ^ 0x20);
    }
    fragments.push_back(fragment);
    path += "/" + name;
  }
  while (static_cast<int>(fragments.size()) < count) fragments.push_back(randomFragment());
  return fragments;
}

void removeTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    for (const std::string& name : namesIn(path)) removeTree(path + "/" + name);
    if (rmdir(path.c_str()) != 0) die("rmdir " + path);
  } else if (unlink(path.c_str()) != 0) {
    die("unlink " + path);
  }
}

// Every entry in listing order, for a failure report.
void describe(const std::string& path, const std::string& shown, std::ostream& out) {
  for (const std::string& name : namesIn(path)) {
    const std::string child = path + "/" + name;
    struct stat st;
    lstat(child.c_str(), &st);
    out << "  " << shown << name;
    if (S_ISLNK(st.st_mode)) {
      char target[PATH_MAX];
      const ssize_t n = readlink(child.c_str(), target, sizeof target - 1);
      out << " -> " << std::string(target, n > 0 ? static_cast<size_t>(n) : 0) << "\n";
    } else if (S_ISDIR(st.st_mode)) {
      out << "/\n";
      describe(child, shown + name + "/", out);
    } else {
      out << "\n";
    }
  }
}

// ---- Running hopdir --------------------------------------------------------

struct Outcome {
  int code = -1;
  std::string out, err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs in a session of its own, so that without a controlling terminal every
// message lands on standard error.
Outcome run(const std::string& hopdir, const std::string& start,
            const std::vector<std::string>& args, const std::string& scratch,
            const char* threads = "1") {
  const std::string outPath = scratch + "/out", errPath = scratch + "/err";
  const pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(hopdir.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    const int err = open(errPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (in < 0 || out < 0 || err < 0 || setsid() < 0 || chdir(start.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setenv("HOPDIR_THREADS", threads, 1);
    setenv("HOPDIR_PARALLEL_AFTER", "0", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) die("waitpid");
  Outcome outcome;
  outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = slurp(outPath);
  outcome.err = slurp(errPath);
  return outcome;
}

std::string quoted(const std::string& s) {
  std::string q = "[";
  for (const unsigned char c : s) {
    if (c == '\n') {
      q += "\\n";
    } else if (c < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      q += hex;
    } else {
      q += static_cast<char>(c);
    }
  }
  return q + "]";
}

// The not-found message may go on to say where it looked ("Nothing in ...",
// "Every folder in ..."); the unit tests check those words, this only that it
// is that message.
bool agrees(const Outcome& want, const Outcome& got) {
  if (got.code != want.code || got.out != want.out) return false;
  if (want.err != NOT_FOUND) return got.err == want.err;
  return got.err == NOT_FOUND || got.err.starts_with(NOT_FOUND + " Nothing in ") ||
         got.err.starts_with(NOT_FOUND + " Every folder in ");
}

std::string shown(const Outcome& o) {
  return "exit " + std::to_string(o.code) + ", out " + quoted(o.out) + ", err " + quoted(o.err);
}

std::string joinedLines(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& p : paths) text += p + "\n";
  return text;
}

std::string scratchBase() {
  struct stat st;
  if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: e2e_differential HOPDIR [SEED [CASES]]\n");
    return 2;
  }
  char resolved[PATH_MAX];
  if (realpath(argv[1], resolved) == nullptr) die(argv[1]);
  const std::string hopdir = resolved;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 2026;
  const int cases = argc > 3 ? std::atoi(argv[3]) : 1000;
  rng.seed(seed);

  std::string base = scratchBase() + "/hopdir-differential-XXXXXX";
  if (mkdtemp(base.data()) == nullptr) die("mkdtemp " + base);
  if (realpath(base.c_str(), resolved) == nullptr) die(base);
  const std::string scratch = resolved;
  std::printf("seed %u, %d cases in %s\n", seed, cases, scratch.c_str());

  int failures = 0, found = 0;
  size_t listed = 0;
  for (int i = 0; i < cases && failures < 3;) {
    Tree tree;
    tree.root = scratch + "/tree";
    removeTree(tree.root);
    if (mkdir(tree.root.c_str(), 0755) != 0) die("mkdir " + tree.root);
    tree.dirs.push_back(tree.root);
    tree.depth.push_back(0);
    grow(tree, 0);
    addLinks(tree);
    const size_t at = static_cast<size_t>(below(static_cast<int>(tree.dirs.size())));
    const std::string start = tree.dirs[at];

    // Mostly a few fragments; now and then a long run through one link to
    // "." in the start folder, around the 40-link limit.
    std::vector<std::string> fragments;
    if (chance(8)) {
      symlinkOrDie(".", start + "/ss");
      for (int n = 38 + below(5); n > 0; --n) fragments.push_back("s");
      if (chance(70)) fragments.push_back(randomFragment());
    } else if (chance(50)) {
      fragments = routeFragments(start, 1 + below(4));
    } else {
      for (int n = 1 + below(4); n > 0; --n) fragments.push_back(randomFragment());
    }

    // At exactly 40 links the kernel itself is not steady: a lookup it has to
    // retry under load can count some links twice and fail. A difference
    // counts only when it comes back each time.
    std::vector<std::string> problems;
    const std::string exclude = chance(30) ? randomPattern() : "";
    std::vector<std::string> args;
    if (!exclude.empty()) args = {"--exclude", exclude};
    if (chance(30)) {
      // The fragments as typed, below the folder given.
      args.insert(args.end(), {"-C", start});
      args.insert(args.end(), fragments.begin(), fragments.end());
    } else {
      args.push_back("." + fragments[0]);
      args.insert(args.end(), fragments.begin() + 1, fragments.end());
    }
    bool drawAnother = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
      problems.clear();
      Reference first{fragments, {}, 1, 0, exclude};
      first.search(start, 0, 0);
      Reference all{fragments, {}, 0, 0, exclude};
      all.search(start, 0, 0);
      if (first.nodes > NODE_BUDGET || all.nodes > NODE_BUDGET) {
        drawAnother = true;
        break;
      }
      Outcome want;
      if (first.results.empty()) {
        want = {1, "", NOT_FOUND};
      } else {
        want = {0, "cd " + first.results[0], ""};
      }
      const Outcome got = run(hopdir, start, args, scratch);
      if (!agrees(want, got))
        problems.push_back("first result: want " + shown(want) + "\n    got " + shown(got));
      std::vector<std::string> listArgs{"--list"};
      listArgs.insert(listArgs.end(), args.begin(), args.end());
      const Outcome gotList = run(hopdir, start, listArgs, scratch);
      const Outcome wantList = all.results.empty() ? Outcome{1, "", NOT_FOUND}
                                                   : Outcome{0, joinedLines(all.results), ""};
      if (!agrees(wantList, gotList))
        problems.push_back("--list: want " + shown(wantList) + "\n    got " + shown(gotList));
      // Two or five threads, by turns: a case's paths and messages on
      // either must be those of one thread.
      for (const char* threads : {i % 2 == 0 ? "2" : "5"}) {
        const Outcome many = run(hopdir, start, args, scratch, threads);
        if (many.code != got.code || many.out != got.out || many.err != got.err) {
          problems.push_back(std::string("first result on ") + threads + " threads: want " +
                             shown(got) + "\n    got " + shown(many));
        }
        const Outcome manyList = run(hopdir, start, listArgs, scratch, threads);
        if (manyList.code != gotList.code || manyList.out != gotList.out ||
            manyList.err != gotList.err) {
          problems.push_back(std::string("--list on ") + threads + " threads: want " +
                             shown(gotList) + "\n    got " + shown(manyList));
        }
      }
      if (problems.empty()) {
        listed += all.results.size();
        if (!first.results.empty()) ++found;
        break;
      }
    }
    if (drawAnother) continue;
    ++i;
    if (!problems.empty()) {
      ++failures;
      std::ostringstream report;
      report << "FAIL: case " << i << " (seed " << seed << ")\n tree " << tree.root << ":\n";
      describe(tree.root, "", report);
      report << " start: " << quoted(start.substr(tree.root.size())) << "\n arguments:";
      for (const std::string& a : args) report << " " << quoted(a);
      report << "\n";
      for (const std::string& p : problems) report << "  " << p << "\n";
      std::fputs(report.str().c_str(), stdout);
    }
  }
  removeTree(scratch);
  if (failures != 0) {
    std::printf("%d case(s) failed (stopped at the third)\n", failures);
    return 1;
  }
  std::printf("ok: %d cases agree, %d of them found a path, %zu paths listed in all\n", cases,
              found, listed);
  return 0;
}
