// The Win32 platform layer on a real tree in the temporary folder, made once
// and entered as hopdir's current directory.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32_text.h"

namespace {

std::wstring top;           // the tree, as a full "\\?\" path
std::string base;           // the tree as a path string: "\Users\...\hopdir-test-N"
bool haveLinks = false;     // the system let us make symbolic links
bool haveArchived = false;  // and keeps the archive bit of a folder (Wine does not)
Platform* platform = nullptr;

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
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

// Makes a symbolic link; false when the system would not make it (Wine
// reports success and makes none).
bool makeLink(const std::wstring& name, const std::wstring& target, bool folder) {
  DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 0x2;  // unprivileged create
  std::wstring path = top + L"\\" + name;
  if (!CreateSymbolicLinkW(path.c_str(), target.c_str(), flags)) return false;
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void removeTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring child = path + L"\\" + name;
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      DWORD a = found.dwFileAttributes;
      if ((a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
        removeTree(child);
      } else if (!DeleteFileW(child.c_str())) {
        RemoveDirectoryW(child.c_str());
      }
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

class Win32Tree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    ASSERT_GT(n, 2u);
    std::wstring dir(temp, n);
    if (dir.back() == L'\\') dir.pop_back();
    dir += L"\\hopdir-test-" + std::to_wstring(GetCurrentProcessId());
    top = L"\\\\?\\" + dir;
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
    haveLinks = makeLink(L"tofolder", L"plain", true) && makeLink(L"tofile", L"file.txt", false) &&
                makeLink(L"dangling", L"missing", true) && makeLink(L"tohidden", L"hidden", true);

    ASSERT_TRUE(SetCurrentDirectoryW(dir.c_str()));
    static char program[] = "platform_win32_test";
    static char* args[] = {program, nullptr};
    int argc = 1;
    char** argv = args;
    platform = &systemPlatform(&argc, &argv);
    std::string current;
    ASSERT_EQ(platform->currentDirectory(&current), Status::Ok);
    base = "\\" + current;
    ASSERT_EQ(utf8FromWide(dir.substr(2)), base);  // below the drive letter
  }

  static void TearDownTestSuite() {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    SetCurrentDirectoryW(temp);
    removeTree(top);
  }

  static FolderHandle open(const std::string& path) {
    FolderHandle folder = NO_FOLDER;
    EXPECT_EQ(platform->openPath(path, &folder), Status::Ok) << path;
    return folder;
  }

  static FolderId idOf(const std::string& path) {
    FolderHandle folder = open(path);
    FolderId id;
    EXPECT_EQ(platform->folderId(folder, &id), Status::Ok);
    platform->close(folder);
    return id;
  }

  struct Listed {
    EntryKind kind;
    unsigned attributes;
    Admission admission;
    Status admitted;
  };

  // Every entry of the folder, each with what admit() said of it.
  static std::map<std::string, Listed> list(FolderHandle folder) {
    std::map<std::string, Listed> entries;
    EXPECT_EQ(platform->listBegin(folder), Status::Ok);
    ListedEntry entry;
    Status status;
    while ((status = platform->listNext(&entry)) == Status::Ok) {
      Listed& listed = entries[std::string(entry.name, entry.nameLength)];
      listed.kind = entry.kind;
      listed.attributes = entry.attributes;
      listed.admitted = platform->admit(folder, entry, &listed.admission);
    }
    EXPECT_EQ(status, Status::Nothing);
    platform->listEnd();
    return entries;
  }
};

TEST_F(Win32Tree, ListsVisibleEntriesAndAdmitsFoldersByWhatTheyLeadTo) {
  FolderHandle folder = open(base);
  std::map<std::string, Listed> entries = list(folder);
  platform->close(folder);

  std::vector<std::string> names;
  for (const auto& [name, listed] : entries) names.push_back(name);
  std::vector<std::string> want = {"archived", "deep",     "empty",   "file.txt",
                                   "plain",    "readonly", "renames", "utf8"};
  if (haveLinks) {
    want.insert(want.end(), {"dangling", "tofile", "tofolder", "tohidden"});
    std::sort(want.begin(), want.end());
  }
  EXPECT_EQ(names, want) << "no \".\", \"..\", hidden or system entry";

  struct Case {
    const char* name;
    EntryKind kind;
    bool candidate;
    bool viaLink;
  };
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
    if (std::string(c.name) == "archived" && !haveArchived) continue;
    const Listed& listed = it->second;
    EXPECT_EQ(listed.kind, c.kind) << c.name;
    EXPECT_EQ(listed.admission.candidate, c.candidate) << c.name;
    if (c.candidate) {
      EXPECT_EQ(listed.admitted, Status::Ok) << c.name;
      EXPECT_EQ(listed.admission.viaLink, c.viaLink) << c.name;
    } else {
      EXPECT_NE(listed.admitted, Status::Failed) << c.name;
    }
  }
}

TEST_F(Win32Tree, AnEmptyFolderListsNothing) {
  FolderHandle folder = open(base + "\\empty");
  EXPECT_TRUE(list(folder).empty());
  platform->close(folder);
}

TEST_F(Win32Tree, EveryWayToAFolderGivesItsIdentity) {
  FolderId plain = idOf(base + "\\plain");
  EXPECT_NE(plain, idOf(base + "\\empty"));

  FolderHandle tree = NO_FOLDER;
  ASSERT_EQ(platform->openCurrent(&tree), Status::Ok);
  FolderId id;
  ASSERT_EQ(platform->folderId(tree, &id), Status::Ok);
  EXPECT_EQ(id, idOf(base));

  FolderHandle below = NO_FOLDER;
  ASSERT_EQ(platform->openBelow(tree, "plain", &below), Status::Ok);
  ASSERT_EQ(platform->folderId(below, &id), Status::Ok);
  EXPECT_EQ(id, plain);
  platform->close(below);

  ASSERT_EQ(platform->entryId(tree, "plain", &id), Status::Ok);
  EXPECT_EQ(id, plain);
  if (haveLinks) {
    ASSERT_EQ(platform->entryId(tree, "tofolder", &id), Status::Ok);
    EXPECT_EQ(id, plain);
    ASSERT_EQ(platform->openBelow(tree, "tofolder\\inner", &below), Status::Ok);
    FolderId inner;
    ASSERT_EQ(platform->folderId(below, &inner), Status::Ok);
    EXPECT_EQ(inner, idOf(base + "\\plain\\inner"));
    platform->close(below);
  }
  platform->close(tree);
}

TEST_F(Win32Tree, OpensOnlyFolders) {
  FolderHandle tree = open(base);
  FolderHandle folder = NO_FOLDER;
  EXPECT_EQ(platform->openBelow(tree, "plain\\inner", &folder), Status::Ok);
  platform->close(folder);
  for (const char* name :
       {"file.txt", "missing", "plain\\missing", "file.txt\\x", "tofile", "dangling"}) {
    EXPECT_EQ(platform->openBelow(tree, name, &folder), Status::Nothing) << name;
    FolderId id;
    EXPECT_EQ(platform->entryId(tree, name, &id), Status::Nothing) << name;
  }
  EXPECT_EQ(platform->openPath(base + "\\file.txt", &folder), Status::Nothing);
  EXPECT_FALSE(platform->lastErrorText().empty());
  platform->close(tree);

  // The root of the current drive.
  ASSERT_EQ(platform->openPath("", &folder), Status::Ok);
  std::map<std::string, Listed> root = list(folder);
  EXPECT_FALSE(root.empty());
  platform->close(folder);
}

TEST_F(Win32Tree, HoldsAnyNumberOfFoldersAndReusesClosedSlots) {
  // No system handle stays open, so a deep search never runs out.
  std::vector<FolderHandle> held;
  for (int i = 0; i < 5000; ++i) {
    FolderHandle folder = NO_FOLDER;
    ASSERT_EQ(platform->openPath(base + "\\plain", &folder), Status::Ok) << i;
    held.push_back(folder);
  }
  std::vector<FolderHandle> sorted = held;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end())
      << "handles in use are distinct";

  FolderHandle freed = held[17];
  platform->close(freed);
  FolderHandle again = NO_FOLDER;
  ASSERT_EQ(platform->openPath(base + "\\empty", &again), Status::Ok);
  EXPECT_EQ(again, freed);
  FolderId id;
  ASSERT_EQ(platform->folderId(again, &id), Status::Ok);
  EXPECT_EQ(id, idOf(base + "\\empty")) << "a reused slot holds the new folder";
  held[17] = again;
  for (FolderHandle folder : held) platform->close(folder);
}

TEST_F(Win32Tree, AFolderOpenedBelowOutlivesItsClosedParents) {
  // The search closes folders above the ones it still needs when it runs short.
  FolderHandle tree = open(base);
  FolderHandle plain = NO_FOLDER;
  ASSERT_EQ(platform->openBelow(tree, "plain", &plain), Status::Ok);
  FolderHandle inner = NO_FOLDER;
  ASSERT_EQ(platform->openBelow(plain, "inner", &inner), Status::Ok);
  platform->close(tree);
  platform->close(plain);
  // What is opened now must not take over what inner still names.
  FolderHandle other = open(base + "\\empty");
  FolderHandle other2 = open(base + "\\utf8");

  FolderId id;
  ASSERT_EQ(platform->folderId(inner, &id), Status::Ok);
  EXPECT_EQ(id, idOf(base + "\\plain\\inner"));
  EXPECT_TRUE(list(inner).empty());
  ASSERT_TRUE(CreateDirectoryW((top + L"\\plain\\inner\\leaf").c_str(), nullptr));
  FolderHandle leaf = NO_FOLDER;
  EXPECT_EQ(platform->openBelow(inner, "leaf", &leaf), Status::Ok);
  ASSERT_EQ(platform->entryId(inner, "leaf", &id), Status::Ok);
  EXPECT_EQ(id, idOf(base + "\\plain\\inner\\leaf"));
  platform->close(leaf);
  platform->close(inner);
  platform->close(other);
  platform->close(other2);
  RemoveDirectoryW((top + L"\\plain\\inner\\leaf").c_str());
}

TEST_F(Win32Tree, ReachableOnlyWhenThePathStillLeadsToTheSameFolder) {
  FolderId plain = idOf(base + "\\plain");
  EXPECT_EQ(platform->checkReachable(base + "\\plain", plain), Status::Ok);
  EXPECT_EQ(platform->checkReachable(base + "\\empty", plain), Status::Nothing);
  EXPECT_EQ(platform->checkReachable(base + "\\missing", plain), Status::Nothing);
  EXPECT_EQ(platform->checkReachable(base + "\\file.txt", plain), Status::Nothing);
  if (haveLinks) {
    EXPECT_EQ(platform->checkReachable(base + "\\tofolder", plain), Status::Ok);
  }

  // Renamed away and replaced by another folder of the same name.
  FolderId moved = idOf(base + "\\renames\\moved");
  ASSERT_TRUE(MoveFileW((top + L"\\renames\\moved").c_str(), (top + L"\\renames\\moved2").c_str()));
  ASSERT_TRUE(CreateDirectoryW((top + L"\\renames\\moved").c_str(), nullptr));
  EXPECT_EQ(platform->checkReachable(base + "\\renames\\moved", moved), Status::Nothing);
  EXPECT_EQ(platform->checkReachable(base + "\\renames\\moved2", moved), Status::Ok);
}

TEST_F(Win32Tree, PathsBeyondMaxPath) {
  std::string path = base + "\\deep";
  std::wstring full = top + L"\\deep";
  while (full.size() < 3 * MAX_PATH) {
    path += "\\a_long_folder_name_to_go_beyond_max_path";
    full += L"\\a_long_folder_name_to_go_beyond_max_path";
    ASSERT_TRUE(CreateDirectoryW(full.c_str(), nullptr)) << GetLastError();
  }
  FolderId id = idOf(path);
  EXPECT_EQ(platform->checkReachable(path, id), Status::Ok);
}

TEST_F(Win32Tree, NamesAreUtf8) {
  ASSERT_TRUE(CreateDirectoryW((top + L"\\utf8\\Gr\u00fc\u00dfe \U0001F600").c_str(), nullptr));
  FolderHandle folder = open(base + "\\utf8");
  std::map<std::string, Listed> entries = list(folder);
  platform->close(folder);
  ASSERT_EQ(entries.size(), 1u);
  const std::string name =
      "Gr\xc3\xbc\xc3\x9f"
      "e \xf0\x9f\x98\x80";
  EXPECT_EQ(entries.begin()->first, name);
  EXPECT_TRUE(entries.begin()->second.admission.candidate);
  EXPECT_EQ(platform->checkReachable(base + "\\utf8\\" + name, idOf(base + "\\utf8\\" + name)),
            Status::Ok);
}

TEST_F(Win32Tree, StdoutWriteSaysNothingWhenTheReaderWentAwayAndFailsOtherwise) {
  HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  SetStdHandle(STD_OUTPUT_HANDLE, writeEnd);
  Status written = platform->stdoutWrite("cd \\a");
  char got[8] = {};
  DWORD n = 0;
  ReadFile(readEnd, got, sizeof got, &n, nullptr);
  CloseHandle(readEnd);
  Status gone = platform->stdoutWrite("cd \\a");
  CloseHandle(writeEnd);
  SetStdHandle(STD_OUTPUT_HANDLE, INVALID_HANDLE_VALUE);
  Status none = platform->stdoutWrite("cd \\a");
  SetStdHandle(STD_OUTPUT_HANDLE, saved);

  EXPECT_EQ(written, Status::Ok);
  EXPECT_EQ(std::string(got, n), "cd \\a");
  EXPECT_EQ(gone, Status::Nothing);
  EXPECT_EQ(none, Status::Failed);
}

}  // namespace
