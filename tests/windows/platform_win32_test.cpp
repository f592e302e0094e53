// The Win32 platform layer on a real tree in the temporary folder, made once
// and entered as hopdir's current directory.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/text_win32.h"

namespace {

// These globals are filled once by SetUpTestSuite and then read by the tests. The wide path goes
// to the Win32 calls that build or change the tree, the UTF-8 one to the platform layer under
// test.
std::wstring top;           // the tree, as a full "\\?\" path
std::string base;           // the tree as a path string: "\Users\...\hopdir-test-N"
bool haveLinks = false;     // the system let us make symbolic links
bool haveArchived = false;  // and keeps the archive bit of a folder (Wine does not)
FileSystem* files = nullptr;
Terminal* terminal = nullptr;

// The parent must exist already, as CreateDirectoryW makes only the last part of a path. A failed
// ASSERT returns from this helper alone; the caller carries on.
void makeFolder(const std::wstring& name, DWORD attributes = 0) {
  std::wstring path = top + L"\\" + name;
  ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << GetLastError();
  if (attributes != 0) {
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
  }
}

void makeFile(const std::wstring& name) {
  HANDLE file = CreateFileW((top + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, not with null; CREATE_NEW also fails if
  // the name is taken.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

// Makes a symbolic link; false when the system would not make it (Wine
// reports success and makes none).
bool makeLink(const std::wstring& name, const std::wstring& target, bool folder) {
  DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 0x2;  // unprivileged create
  std::wstring path = top + L"\\" + name;
  if (!CreateSymbolicLinkW(path.c_str(), target.c_str(), flags)) return false;
  // The attributes are those of the link itself, not of its target, so a dangling link counts as
  // made too.
  DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so the reparse bit alone would read as true for a
  // path that does not exist.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Deletes depth first, as RemoveDirectoryW takes only empty folders. Failures are passed over, so
// calling it for a tree that is not there does nothing.
void removeTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring child = path + L"\\" + name;
      // A read-only entry cannot be deleted, so its attributes are reset first. The tests below
      // still use the ones the listing found.
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      DWORD a = found.dwFileAttributes;
      // A link to a folder carries the directory bit too. Going into it would delete what its
      // target holds, so only real folders are descended into.
      if ((a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
        removeTree(child);
      } else if (!DeleteFileW(child.c_str())) {
        // DeleteFileW refuses a link to a folder; RemoveDirectoryW removes the link and leaves the
        // target alone.
        RemoveDirectoryW(child.c_str());
      }
    } while (FindNextFileW(find, &found));
    // The search handle has to be closed before the folder is removed, since an open one keeps the
    // folder in place.
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

class Win32Tree : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The order matters: the tree is built first,
  // then entered, and only then is the platform layer asked for the current directory that gives
  // the base path.
  static void SetUpTestSuite() {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // Zero means failure. More than two characters are needed because the drive letter and colon
    // are cut off further down.
    ASSERT_GT(n, 2u);
    std::wstring dir(temp, n);
    if (dir.back() == L'\\') dir.pop_back();
    // The process id keeps test programs running at the same time in trees of their own.
    dir += L"\\hopdir-test-" + std::to_wstring(GetCurrentProcessId());
    top = L"\\\\?\\" + dir;
    // Clears what an earlier process with the same id may have left; otherwise the creation below
    // would fail.
    removeTree(top);
    ASSERT_TRUE(CreateDirectoryW(top.c_str(), nullptr));
    makeFolder(L"plain");
    makeFolder(L"plain\\inner");
    makeFolder(L"readonly", FILE_ATTRIBUTE_READONLY);  // Wine drops it: e2e.sh uses chmod
    makeFolder(L"archived", FILE_ATTRIBUTE_ARCHIVE);
    haveArchived = GetFileAttributesW((top + L"\\archived").c_str()) & FILE_ATTRIBUTE_ARCHIVE;
    makeFolder(L"hidden", FILE_ATTRIBUTE_HIDDEN);
    makeFolder(L"system", FILE_ATTRIBUTE_SYSTEM);
    makeFolder(L"empty");
    // Each test that changes the tree does so in a folder of its own.
    makeFolder(L"renames");
    makeFolder(L"renames\\moved");
    makeFolder(L"deep");
    makeFolder(L"utf8");
    makeFile(L"file.txt");
    // The chain stops at the first link that cannot be made, so some links may exist although the
    // flag is false. Targets are relative to the folder that holds the link.
    haveLinks = makeLink(L"tofolder", L"plain", true) && makeLink(L"tofile", L"file.txt", false) &&
                makeLink(L"dangling", L"missing", true) && makeLink(L"tohidden", L"hidden", true);

    ASSERT_TRUE(SetCurrentDirectoryW(dir.c_str()));
    static char program[] = "platform_win32_test";
    static char* args[] = {program, nullptr};
    int argc = 1;
    char** argv = args;
    System system = systemPlatform(&argc, &argv);
    // The pointers are used long after this function returns, so what they point to must outlive
    // the local variable.
    files = &system.files;
    terminal = &system.terminal;
    std::string current;
    ASSERT_EQ(terminal->currentDirectory(&current).status, Status::Ok);
    // The current directory comes without its leading separator. For "C:\Temp\hopdir-test-7" it is
    // "Temp\hopdir-test-7", and the base becomes "\Temp\hopdir-test-7", which is also what remains
    // of the full path after its first two characters.
    base = "\\" + current;
    ASSERT_EQ(utf8FromWide(dir.substr(2)), base);  // below the drive letter
  }

  static void TearDownTestSuite() {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    // Windows does not remove a folder that is a process's current directory, so the tree is left
    // before it is deleted.
    SetCurrentDirectoryW(temp);
    removeTree(top);
  }

  // The caller owns the handle and must close it. A failure is recorded with EXPECT, as ASSERT
  // cannot be used in a function that returns a value, and NO_FOLDER comes back.
  static FolderHandle open(const std::string& path) {
    FolderHandle folder = NO_FOLDER;
    EXPECT_EQ(files->openPath(path, &folder).status, Status::Ok) << path;
    return folder;
  }

  // The handle is closed before the identity is returned, so the tests compare identities of
  // folders that are no longer open.
  static FolderId idOf(const std::string& path) {
    FolderHandle folder = open(path);
    FolderId id;
    EXPECT_EQ(files->folderId(folder, &id).status, Status::Ok);
    files->close(folder);
    return id;
  }

  struct Listed {
    EntryKind kind;
    unsigned attributes;
    Admission admission;
    Status admitted;
  };

  // Every entry of the folder, each with what admit() said of it.
  static std::map<std::string, Listed> list(FolderHandle folder, bool again = false) {
    std::map<std::string, Listed> entries;
    std::unique_ptr<FolderReader> reader = files->newReader();
    EXPECT_EQ(reader->begin(folder, again).status, Status::Ok);
    ListedBatch batch;
    Outcome outcome;
    // Each successful call fills the batch anew, so everything wanted from it is copied out before
    // the next one. The listing must end with Nothing; a failure ends the loop as well, but is
    // told apart below it.
    while ((outcome = reader->next(&batch)).ok()) {
      EXPECT_GT(batch.count, 0u);
      for (std::size_t i = 0; i < batch.count; ++i) {
        const ListedEntry& entry = batch.entries[i];
        // The name is taken by its length, so nothing here relies on a terminating zero. The map
        // also sorts the names, which lets a test compare them with a sorted list.
        Listed& listed = entries[std::string(entry.name, entry.nameLength)];
        listed.kind = entry.kind;
        listed.attributes = entry.attributes;
        listed.admitted = files->admit(folder, entry, &listed.admission).status;
      }
    }
    EXPECT_EQ(outcome.status, Status::Nothing);
    reader->end();
    return entries;
  }
};

TEST_F(Win32Tree, ListsVisibleEntriesAndAdmitsFoldersByWhatTheyLeadTo) {
  FolderHandle folder = open(base);
  std::map<std::string, Listed> entries = list(folder);
  files->close(folder);

  std::vector<std::string> names;
  for (const auto& [name, listed] : entries) names.push_back(name);
  std::vector<std::string> want = {"archived", "deep",     "empty",   "file.txt",
                                   "plain",    "readonly", "renames", "utf8"};
  if (haveLinks) {
    want.insert(want.end(), {"dangling", "tofile", "tofolder", "tohidden"});
    // The link names were appended at the end, while the map gives its keys in order.
    std::sort(want.begin(), want.end());
  }
  EXPECT_EQ(names, want) << "no \".\", \"..\", hidden or system entry";

  struct Case {
    const char* name;
    EntryKind kind;
    bool candidate;
    bool viaLink;
  };
  // Admission goes by the target: the link to the hidden folder is listed, since the link itself
  // is not hidden, yet it is no candidate. An archived folder is listed and refused as well. For
  // rows that are no candidates the last column is not compared.
  const Case cases[] = {
      {"plain", EntryKind::Directory, true, false},
      {"readonly", EntryKind::Directory, true, false},
      {"archived", EntryKind::Directory, false, false},
      {"file.txt", EntryKind::Other, false, false},
      {"tofolder", EntryKind::Link, true, true},
      {"tofile", EntryKind::Link, false, true},
      {"dangling", EntryKind::Link, false, true},
      {"tohidden", EntryKind::Link, false, true},
  };
  for (const Case& c : cases) {
    auto it = entries.find(c.name);
    if (it == entries.end()) continue;  // a link the system would not make
    // Where the archive bit did not stick, this is a plain folder and the row does not apply.
    if (std::string(c.name) == "archived" && !haveArchived) continue;
    const Listed& listed = it->second;
    EXPECT_EQ(listed.kind, c.kind) << c.name;
    EXPECT_EQ(listed.admission.candidate, c.candidate) << c.name;
    if (c.candidate) {
      EXPECT_EQ(listed.admitted, Status::Ok) << c.name;
      EXPECT_EQ(listed.admission.viaLink, c.viaLink) << c.name;
    } else {
      // Ok and Nothing are both accepted for a refused entry; only a reported failure is wrong.
      EXPECT_NE(listed.admitted, Status::Failed) << c.name;
    }
  }
}

TEST_F(Win32Tree, AnEmptyFolderListsNothing) {
  FolderHandle folder = open(base + "\\empty");
  EXPECT_TRUE(list(folder).empty());
  files->close(folder);
}

TEST_F(Win32Tree, AFolderListedAgainStartsFromItsFirstEntry) {
  FolderHandle folder = open(base);
  std::map<std::string, Listed> first = list(folder);
  EXPECT_FALSE(first.empty());
  // The same handle is listed a second time, now with the flag for a repeated listing. Had it gone
  // on from the end of the first, the count would be zero.
  EXPECT_EQ(list(folder, true).size(), first.size());
  // The folder itself, below itself: a second handle that outlives the first.
  FolderHandle itself = NO_FOLDER;
  ASSERT_EQ(files->openBelow(folder, ".", &itself).status, Status::Ok);
  files->close(folder);
  EXPECT_EQ(list(itself).size(), first.size());
  FolderId id;
  ASSERT_EQ(files->folderId(itself, &id).status, Status::Ok);
  EXPECT_EQ(id, idOf(base));
  files->close(itself);
  // The slot table serves one thread: the walk stays on it.
  EXPECT_EQ(files->walkThreads(), 1u);
}

// Takes the identity by full path as the reference, then compares it with what the current folder,
// a relative open, a lookup by entry name and a link give.
TEST_F(Win32Tree, EveryWayToAFolderGivesItsIdentity) {
  FolderId plain = idOf(base + "\\plain");
  EXPECT_NE(plain, idOf(base + "\\empty"));

  FolderHandle tree = NO_FOLDER;
  ASSERT_EQ(files->openCurrent(&tree).status, Status::Ok);
  FolderId id;
  ASSERT_EQ(files->folderId(tree, &id).status, Status::Ok);
  EXPECT_EQ(id, idOf(base));

  FolderHandle below = NO_FOLDER;
  ASSERT_EQ(files->openBelow(tree, "plain", &below).status, Status::Ok);
  ASSERT_EQ(files->folderId(below, &id).status, Status::Ok);
  EXPECT_EQ(id, plain);
  files->close(below);

  ASSERT_EQ(files->entryId(tree, "plain", &id).status, Status::Ok);
  EXPECT_EQ(id, plain);
  if (haveLinks) {
    ASSERT_EQ(files->entryId(tree, "tofolder", &id).status, Status::Ok);
    EXPECT_EQ(id, plain);
    // The link is in the middle of the path here, so it has to be followed to reach the inner
    // folder.
    ASSERT_EQ(files->openBelow(tree, "tofolder\\inner", &below).status, Status::Ok);
    FolderId inner;
    ASSERT_EQ(files->folderId(below, &inner).status, Status::Ok);
    EXPECT_EQ(inner, idOf(base + "\\plain\\inner"));
    files->close(below);
  }
  files->close(tree);
}

TEST_F(Win32Tree, OpensOnlyFolders) {
  FolderHandle tree = open(base);
  FolderHandle folder = NO_FOLDER;
  EXPECT_EQ(files->openBelow(tree, "plain\\inner", &folder).status, Status::Ok);
  files->close(folder);
  // Where the links could not be made, the last two names are simply missing, and the expected
  // answer is the same.
  for (const char* name :
       {"file.txt", "missing", "plain\\missing", "file.txt\\x", "tofile", "dangling"}) {
    EXPECT_EQ(files->openBelow(tree, name, &folder).status, Status::Nothing) << name;
    FolderId id;
    EXPECT_EQ(files->entryId(tree, name, &id).status, Status::Nothing) << name;
  }
  Outcome notAFolder = files->openPath(base + "\\file.txt", &folder);
  EXPECT_EQ(notAFolder.status, Status::Nothing);
  // Nothing still carries the system's error number, and that number can be turned into a text.
  EXPECT_NE(notAFolder.error, 0);
  EXPECT_FALSE(files->describe(notAFolder.error).empty());
  files->close(tree);

  // The root of the current drive.
  ASSERT_EQ(files->openPath("", &folder).status, Status::Ok);
  std::map<std::string, Listed> root = list(folder);
  EXPECT_FALSE(root.empty());
  files->close(folder);
}

TEST_F(Win32Tree, HoldsAnyNumberOfFoldersAndReusesClosedSlots) {
  // No system handle stays open, so a deep search never runs out.
  std::vector<FolderHandle> held;
  for (int i = 0; i < 5000; ++i) {
    FolderHandle folder = NO_FOLDER;
    ASSERT_EQ(files->openPath(base + "\\plain", &folder).status, Status::Ok) << i;
    held.push_back(folder);
  }
  std::vector<FolderHandle> sorted = held;
  // std::unique finds only neighbouring duplicates, hence the sorting. It is done on a copy, so
  // that the handles stay in the order they were opened.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end())
      << "handles in use are distinct";

  FolderHandle freed = held[17];
  files->close(freed);
  FolderHandle again = NO_FOLDER;
  ASSERT_EQ(files->openPath(base + "\\empty", &again).status, Status::Ok);
  // The slot just closed is the next one given out.
  EXPECT_EQ(again, freed);
  FolderId id;
  ASSERT_EQ(files->folderId(again, &id).status, Status::Ok);
  EXPECT_EQ(id, idOf(base + "\\empty")) << "a reused slot holds the new folder";
  held[17] = again;
  for (FolderHandle folder : held) files->close(folder);
}

TEST_F(Win32Tree, AFolderOpenedBelowOutlivesItsClosedParents) {
  // The search closes folders above the ones it still needs when it runs short.
  FolderHandle tree = open(base);
  FolderHandle plain = NO_FOLDER;
  ASSERT_EQ(files->openBelow(tree, "plain", &plain).status, Status::Ok);
  FolderHandle inner = NO_FOLDER;
  ASSERT_EQ(files->openBelow(plain, "inner", &inner).status, Status::Ok);
  // Both parents are closed before the inner folder is used, so its handle must not depend on
  // theirs.
  files->close(tree);
  files->close(plain);
  // What is opened now must not take over what inner still names.
  FolderHandle other = open(base + "\\empty");
  FolderHandle other2 = open(base + "\\utf8");

  FolderId id;
  ASSERT_EQ(files->folderId(inner, &id).status, Status::Ok);
  EXPECT_EQ(id, idOf(base + "\\plain\\inner"));
  // This has to come before the leaf is made, while the folder is still empty.
  EXPECT_TRUE(list(inner).empty());
  ASSERT_TRUE(CreateDirectoryW((top + L"\\plain\\inner\\leaf").c_str(), nullptr));
  FolderHandle leaf = NO_FOLDER;
  EXPECT_EQ(files->openBelow(inner, "leaf", &leaf).status, Status::Ok);
  ASSERT_EQ(files->entryId(inner, "leaf", &id).status, Status::Ok);
  EXPECT_EQ(id, idOf(base + "\\plain\\inner\\leaf"));
  files->close(leaf);
  files->close(inner);
  files->close(other);
  files->close(other2);
  RemoveDirectoryW((top + L"\\plain\\inner\\leaf").c_str());
}

TEST_F(Win32Tree, ReachableOnlyWhenThePathStillLeadsToTheSameFolder) {
  FolderId plain = idOf(base + "\\plain");
  EXPECT_EQ(files->checkReachable(base + "\\plain", plain).status, Status::Ok);
  // An existing folder with another identity gets the same answer as a missing path or a file.
  EXPECT_EQ(files->checkReachable(base + "\\empty", plain).status, Status::Nothing);
  EXPECT_EQ(files->checkReachable(base + "\\missing", plain).status, Status::Nothing);
  EXPECT_EQ(files->checkReachable(base + "\\file.txt", plain).status, Status::Nothing);
  if (haveLinks) {
    EXPECT_EQ(files->checkReachable(base + "\\tofolder", plain).status, Status::Ok);
  }

  // Renamed away and replaced by another folder of the same name.
  FolderId moved = idOf(base + "\\renames\\moved");
  ASSERT_TRUE(MoveFileW((top + L"\\renames\\moved").c_str(), (top + L"\\renames\\moved2").c_str()));
  ASSERT_TRUE(CreateDirectoryW((top + L"\\renames\\moved").c_str(), nullptr));
  // The old path leads to a folder again, but to the new one; the identity went along with the
  // renamed folder.
  EXPECT_EQ(files->checkReachable(base + "\\renames\\moved", moved).status, Status::Nothing);
  EXPECT_EQ(files->checkReachable(base + "\\renames\\moved2", moved).status, Status::Ok);
}

TEST_F(Win32Tree, PathsBeyondMaxPath) {
  std::string path = base + "\\deep";
  std::wstring full = top + L"\\deep";
  // MAX_PATH is 260, so the loop runs until the path has at least 780 characters. Each round adds
  // 41: from 60 characters it takes 18 rounds, ending at 798.
  while (full.size() < 3 * MAX_PATH) {
    path += "\\a_long_folder_name_to_go_beyond_max_path";
    full += L"\\a_long_folder_name_to_go_beyond_max_path";
    // Creating folders this deep works because the path has the "\\?\" prefix; the platform layer
    // is given the path without it.
    ASSERT_TRUE(CreateDirectoryW(full.c_str(), nullptr)) << GetLastError();
  }
  FolderId id = idOf(path);
  EXPECT_EQ(files->checkReachable(path, id).status, Status::Ok);
}

TEST_F(Win32Tree, NamesAreUtf8) {
  // The last character lies outside the basic plane: two UTF-16 units on Windows, four bytes in
  // UTF-8. It shows that the pair is converted as one character.
  ASSERT_TRUE(CreateDirectoryW((top + L"\\utf8\\Gr\u00fc\u00dfe \U0001F600").c_str(), nullptr));
  FolderHandle folder = open(base + "\\utf8");
  std::map<std::string, Listed> entries = list(folder);
  files->close(folder);
  ASSERT_EQ(entries.size(), 1u);
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // the "e" would be read as part of "\x9f".
  const std::string name =
      "Gr\xc3\xbc\xc3\x9f"
      "e \xf0\x9f\x98\x80";
  EXPECT_EQ(entries.begin()->first, name);
  EXPECT_TRUE(entries.begin()->second.admission.candidate);
  EXPECT_EQ(files->checkReachable(base + "\\utf8\\" + name, idOf(base + "\\utf8\\" + name)).status,
            Status::Ok);
}

// Puts three things in the place of standard output in turn: a pipe with a reader, the same pipe
// without one, and an invalid handle. The statuses are collected first and checked once the saved
// handle is back.
TEST_F(Win32Tree, StdoutWriteSaysNothingWhenTheReaderWentAwayAndFailsOtherwise) {
  HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  SetStdHandle(STD_OUTPUT_HANDLE, writeEnd);
  // The five bytes fit in the pipe's buffer, so the write returns although this same thread reads
  // them only afterwards.
  Status written = terminal->stdoutWrite("cd \\a").status;
  char got[8] = {};
  DWORD n = 0;
  ReadFile(readEnd, got, sizeof got, &n, nullptr);
  // With the only read end closed, the next write meets a broken pipe, which must come back as
  // Nothing, not as a failure.
  CloseHandle(readEnd);
  Status gone = terminal->stdoutWrite("cd \\a").status;
  CloseHandle(writeEnd);
  SetStdHandle(STD_OUTPUT_HANDLE, INVALID_HANDLE_VALUE);
  Status none = terminal->stdoutWrite("cd \\a").status;
  SetStdHandle(STD_OUTPUT_HANDLE, saved);

  EXPECT_EQ(written, Status::Ok);
  EXPECT_EQ(std::string(got, n), "cd \\a");
  EXPECT_EQ(gone, Status::Nothing);
  EXPECT_EQ(none, Status::Failed);
}

}  // namespace
