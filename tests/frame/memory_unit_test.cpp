#include "frame/memory.h"

#include <gtest/gtest.h>

#include "frame/bytes.h"
#include "frame/exports/error.h"
#include "frame/secure_vector.h"

namespace qvapi {
namespace {

const auto* const kUnmapped = reinterpret_cast<const WCHAR*>(0x2000);

TEST(MemoryTest, BlocksAreCopiesOrZerosAndForeignOnesAreLeftAlone) {
  const Bytes source = {1, 2, 3, 4};
  const HeapBlock<uint8_t> copy{ByteView(source)};
  EXPECT_EQ(Bytes(copy.begin(), copy.end()), source);

  auto* zeros = static_cast<uint8_t*>(AllocHeapBlock(4, kUnmapped));
  EXPECT_EQ(Bytes(zeros, zeros + 4), Bytes(4));
  FreeHeapBlock(zeros, true);

  uint64_t on_stack[8] = {0, 0, 0, 0, 7};
  FreeHeapBlock(&on_stack[4], true);
  EXPECT_EQ(on_stack[4], 7u);
  EXPECT_EQ(Guard([] { const HeapBlock<uint64_t> block(SIZE_MAX / 4); }), QV_ERR_OUT_OF_MEMORY);
}

TEST(MemoryTest, StringRoutinesPassOverWhatTheyCannotRead) {
  EXPECT_EQ(SafeSysAllocString(nullptr), nullptr);
  EXPECT_EQ(SafeSysAllocString(kUnmapped), nullptr);
  EXPECT_EQ(SafeSysFreeString(kUnmapped), nullptr);
  EXPECT_EQ(Guard([] { DerefText(kUnmapped); }), QV_ERR_INVALID_POINTER);

  const Bstr text = Bstr::Adopt(SafeSysAllocString(QVTEXT("ÄbЖ")));
  LowerCaseBSTR(text.get());
  EXPECT_EQ(ToUtf8(text.view()), "äbж");
}

TEST(BytesTest, WriterAndReaderAgreeWithTheWireForm) {
  ByteWriter writer;
  writer.U32(0).U16(0x0102).BigEndian(0x0304, 2).Utf16(QVTEXT("A")).PatchU32(0, 0xAABBCCDD);
  const Bytes bytes = writer.Take();
  EXPECT_EQ(bytes, (Bytes{0xDD, 0xCC, 0xBB, 0xAA, 2, 1, 3, 4, 'A', 0}));

  ByteReader reader(bytes);
  EXPECT_EQ(reader.U32(), 0xAABBCCDD);
  EXPECT_EQ(reader.U16(), 0x0102);
  EXPECT_EQ(reader.BigEndian(2), 0x0304u);
  EXPECT_EQ(ToUtf8(reader.Utf16(1)), "A");
  EXPECT_TRUE(reader.AtEnd());
}

TEST(BytesTest, LengthsBeyondTheEndAreRefusedBeforeAnythingIsAllocated) {
  const Bytes bytes(3);
  ByteReader reader(bytes, QV_ERR_FILE_CORRUPT);
  EXPECT_EQ(Guard([&] { reader.U32(); }), QV_ERR_FILE_CORRUPT);
  EXPECT_EQ(Guard([&] { reader.Utf16(SIZE_MAX / 2 + 2); }), QV_ERR_FILE_CORRUPT);
  EXPECT_EQ(Guard([&] { reader.Seek(4); }), QV_ERR_FILE_CORRUPT);
  EXPECT_EQ(Guard([&] { reader.Section(1).U16(); }), QV_ERR_FILE_CORRUPT);
  EXPECT_EQ(reader.remaining(), 2u);
}

TEST(SecureVectorTest, FindsTheFirstOfEqualKeys) {
  CRuqSecureVector<int, char> vector;
  vector.Add(7, 'a');
  vector.Add(7, 'b');
  EXPECT_EQ(*vector.Find(7), 'a');
  EXPECT_EQ(vector.GetAt(1).value, 'b');
  vector.RemoveAll();
  EXPECT_EQ(vector.Find(7), nullptr);
}

}  // namespace
}  // namespace qvapi
