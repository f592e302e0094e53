// Peak heap use of a search must follow the lists on the current path, not
// the number of folders tried. This binary counts every allocation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "search/suggest.h"

namespace {

std::size_t liveBytes = 0;
std::size_t peakBytes = 0;

// Each block carries its size in front, so that delete can count it off.
constexpr std::size_t HEADER = alignof(std::max_align_t);

void* countedAlloc(std::size_t size) {
  void* block = std::malloc(size + HEADER);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  liveBytes += size;
  if (liveBytes > peakBytes) peakBytes = liveBytes;
  return static_cast<char*>(block) + HEADER;
}

void countedFree(void* p) {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - HEADER;
  liveBytes -= *static_cast<std::size_t*>(block);
  std::free(block);
}

// Peak bytes above those live before the run: 'ways' folders at the first
// level, each holding 300 folders, none of which holds a match.
std::size_t peakOfFailingSearch(int ways) {
  FakeWorld world;
  world.files.recordEntered = false;
  for (int i = 0; i < ways; ++i) {
    std::string top = "/d" + std::to_string(i);
    for (int j = 0; j < 300; ++j) world.fakeAdd(top + "/e" + std::to_string(j));
  }
  std::size_t before = liveBytes;
  peakBytes = liveBytes;
  FakeRun run = world.fakeRun({"d", "e", "zz"});
  EXPECT_EQ(run.exitCode, 1);
  return peakBytes - before;
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = countedAlloc(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return countedAlloc(size);
}
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
void operator delete(void* p, std::size_t) noexcept { countedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { countedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { countedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { countedFree(p); }

TEST(Memory, PeakFollowsTheCurrentPathNotTheFoldersTried) {
  // Ten times the folders tried, and ten times the width of the first level.
  std::size_t narrow = peakOfFailingSearch(30);
  std::size_t wide = peakOfFailingSearch(300);
  EXPECT_LT(wide, 2 * narrow) << "narrow " << narrow << " bytes, wide " << wide << " bytes";
}

// The closest names after a failed search: no table of the fragment's length
// times a name's, which a long fragment would make hundreds of megabytes,
// only the band of it that can end within the edits worth offering.
TEST(Memory, ClosestNamesNeedNoTableOfFragmentTimesName) {
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back(std::string(239, 'a') + char('a' + i % 26));
  const struct {
    const char* what;
    std::string fragment;
  } cases[] = {
      {"far longer than any name", std::string(120000, 'a')},
      {"as long as the names, one edit from some", std::string(238, 'a') + "zz"},
      {"half as long, close at a word, far from the whole name", std::string(120, 'a') + "z"},
  };
  for (const auto& c : cases) {
    std::size_t before = liveBytes;
    peakBytes = liveBytes;
    std::vector<std::string> closest = closestNames(names, c.fragment);
    std::size_t peak = peakBytes - before;
    EXPECT_LT(peak, c.fragment.size() + 16 * 1024) << c.what << ": " << peak << " bytes";
  }
}
