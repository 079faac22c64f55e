#include <cstring>

#include "tests/platform/win32_fixture.h"

namespace qvtest {
namespace {

TEST(Heap, KnowsItsBlocksAndTheirSizes) {
  const HANDLE heap = GetProcessHeap();
  auto* block = static_cast<char*>(HeapAlloc(heap, 0, 3));
  std::memcpy(block, "abc", 3);
  EXPECT_TRUE(HeapValidate(heap, 0, block));
  EXPECT_EQ(HeapSize(heap, 0, block), 3u);

  block = static_cast<char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, block, 5000));
  EXPECT_EQ(HeapSize(heap, 0, block), 5000u);
  EXPECT_EQ(std::string(block, 5000), "abc" + std::string(4997, '\0'));
  EXPECT_TRUE(HeapFree(heap, 0, block));

  void* empty = HeapAlloc(heap, 0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(HeapSize(heap, 0, empty), 0u);
  EXPECT_TRUE(HeapFree(heap, 0, empty));
  EXPECT_EQ(HeapAlloc(heap, 0, ~SIZE_T{0} / 2), nullptr);
}

TEST(Heap, APrivateHeapKeepsItsBlocksApartAndTakesThemAlong) {
  const HANDLE heap = HeapCreate(0, 0, 0);
  void* block = HeapAlloc(heap, 0, 64);
  EXPECT_TRUE(HeapValidate(heap, 0, block));
  EXPECT_FALSE(HeapValidate(GetProcessHeap(), 0, block));
  EXPECT_TRUE(HeapDestroy(heap));
}

TEST(Probes, TellWhatCanBeReadAndWritten) {
  static const char kConstant[] = "constant";
  std::vector<char> writable(20000, 'x');
  void* const nowhere = reinterpret_cast<void*>(uintptr_t{0x2000});

  EXPECT_FALSE(IsBadReadPtr(kConstant, sizeof kConstant));
  EXPECT_TRUE(IsBadWritePtr(const_cast<char*>(kConstant), 1));
  EXPECT_FALSE(IsBadWritePtr(writable.data(), writable.size()));
  EXPECT_THAT(writable, testing::Each('x'));
  EXPECT_TRUE(IsBadReadPtr(nullptr, 1));
  EXPECT_FALSE(IsBadReadPtr(nullptr, 0));
  EXPECT_TRUE(IsBadReadPtr(nowhere, 1));
  EXPECT_TRUE(IsBadCodePtr(reinterpret_cast<FARPROC>(nowhere)));
  EXPECT_FALSE(IsBadCodePtr(reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&Ticks))));
}

}  // namespace
}  // namespace qvtest
