/*
 * Checks the COM layer from the caller's side: apartments, the global interface table, GUID texts,
 * strings, task memory, safe arrays, variants and scope exits. Ownership is made visible by a
 * stack object that counts its references, so a test can tell who still holds it and that the
 * count ends at zero. Apartment state belongs to a thread, so tests that depend on it run their
 * bodies on fresh threads, joined before the test goes on.
 */
#include "platform/com.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <thread>

#include "platform/guid.h"
#include "platform/owners.h"

namespace qvtest {
namespace {

using namespace qvapi;

// Several fields are shorter than their full width, so that the text form has to pad them: 0x45
// becomes 0045, and 0xA, 0xB0 become 0AB0. The apartment test also relies on no class being
// registered under it.
constexpr GUID kUnknownClass = {0x0123ABCD, 0x45, 0x6789, {0xA, 0xB0, 1, 2, 3, 4, 5, 0xFF}};

// Joins before it returns, so a body may capture the caller's locals by reference. Each body
// starts on a thread that has not yet entered an apartment.
template <class Body>
void OnNewThread(Body body) {
  std::thread(body).join();
}

// Lives on the stack, and only counts.
struct Counted : IUnknown {
  // The free-threaded marshaler lets other apartments use this very pointer instead of a proxy,
  // which the interface table test checks by comparing addresses.
  Counted() { CoCreateFreeThreadedMarshaler(this, marshaler.put()); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IMarshal) return marshaler->QueryInterface(iid, object);
    *object = iid == IID_IUnknown ? ComPtr<IUnknown>(this).release() : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }

  ULONG references = 0;
  ComPtr<IUnknown> marshaler;
};

HRESULT CreateTable(ComPtr<IGlobalInterfaceTable>& table) {
  return CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                          IID_IGlobalInterfaceTable, table.put_void());
}

TEST(Apartments, AThreadKeepsItsModelUntilEveryEntryIsLeft) {
  OnNewThread([] {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // S_FALSE still counts as an entry, so this thread needs two CoUninitialize calls. The refused
    // change of model below counts as none, which is why the multithreaded entry succeeds after
    // the second call.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  });
}

TEST(Apartments, AThreadWithoutOneBorrowsTheMultithreadedOne) {
  const auto create = [] {
    ComPtr<IUnknown> object;
    return CoCreateInstance(kUnknownClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                            object.put_void());
  };
  EXPECT_EQ(create(), CO_E_NOTINITIALIZED);
  const ComApartment apartment;
  // The new thread never initialises COM itself. While this thread's apartment exists, creation
  // gets past the apartment check and fails only because the class is unknown.
  OnNewThread([&] { EXPECT_EQ(create(), REGDB_E_CLASSNOTREG); });
}

TEST(Apartments, AWaitReportsTheLowestIndexOrAPendingCall) {
  const ComApartment apartment;
  const UniqueHandle unset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const UniqueHandle set(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  HANDLE handles[] = {unset.get(), set.get()};
  DWORD index = 0;
  // Only the unset event is passed here, with no time to wait. With both handles, the answer is
  // the index of the set one.
  EXPECT_EQ(CoWaitForMultipleHandles(0, 0, 1, handles, &index), RPC_S_CALLPENDING);
  EXPECT_EQ(CoWaitForMultipleHandles(0, INFINITE, 2, handles, &index), S_OK);
  EXPECT_EQ(index, 1u);
}

TEST(GlobalInterfaceTable, HoldsAnObjectForOtherApartmentsUntilItIsRevoked) {
  const ComApartment apartment;
  Counted object;
  ComPtr<IGlobalInterfaceTable> table;
  ASSERT_EQ(CreateTable(table), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(table->RegisterInterfaceInGlobal(&object, IID_IUnknown, &cookie), S_OK);
  EXPECT_GT(object.references, 0u);

  ComPtr<IUnknown> fetched;
  OnNewThread([&] {
    // This enters a single-threaded apartment, so the fetch crosses from one apartment to another.
    CoInitialize(nullptr);
    EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IUnknown, fetched.put_void()), S_OK);
    EXPECT_EQ(fetched.get(), &object);
    // The reference has to go before the thread leaves its apartment; `fetched` itself outlives
    // the thread.
    fetched.reset();
    CoUninitialize();
  });

  EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);
  EXPECT_EQ(object.references, 0u);
  EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IUnknown, fetched.put_void()), E_INVALIDARG);
  EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);
}

TEST(Guids, AreWrittenAsTheRegistryNamesThem) {
  EXPECT_EQ(ToUtf8(GuidText(kUnknownClass)), "{0123ABCD-0045-6789-0AB0-0102030405FF}");
}

TEST(Bstrs, KeepTheirLengthAndEndWithAZero) {
  // The length is given because the zero in the middle would otherwise end the text after "a".
  const StringView with_zero(QVTEXT("a\0b"), 3);
  const Bstr text(with_zero);
  EXPECT_TRUE(text.view() == with_zero);
  EXPECT_EQ(text.get()[3], 0);

  // Three bytes hold one whole two-byte character, so the character length rounds down to 1.
  const Bstr odd = Bstr::Adopt(SysAllocStringByteLen("abc", 3));
  EXPECT_EQ(SysStringByteLen(odd.get()), 3u);
  EXPECT_EQ(SysStringLen(odd.get()), 1u);

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  // Twice 0x80000001 is 0x100000002, which cut to 32 bits would ask for just 2 bytes; the call
  // must fail instead.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000001), nullptr);
}

TEST(TaskMemory, KeepsItsBytesWhenItGrows) {
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(1));
  *block = 7;
  block = static_cast<BYTE*>(CoTaskMemRealloc(block, 100'000));
  EXPECT_EQ(*block, 7);
  CoTaskMemFree(block);
}

// The returned Variant owns the array and frees it when it goes.
Variant ArrayOf(VARTYPE type, LONG lower_bound, ULONG count) {
  Variant value;
  value.vt = VT_ARRAY | type;
  value.parray = SafeArrayCreateVector(type, lower_bound, count);
  return value;
}

TEST(SafeArrays, CheckTheirBoundsAndLocks) {
  // Three elements from lower bound 5 have the indices 5 to 7, so 4 and 8 are the nearest ones
  // outside.
  Variant bytes = ArrayOf(VT_UI1, 5, 3);
  LONG index = 0;
  EXPECT_EQ(SafeArrayGetUBound(bytes.parray, 1, &index), S_OK);
  EXPECT_EQ(index, 7);
  BYTE value = 42;
  EXPECT_EQ(SafeArrayPutElement(bytes.parray, &index, &value), S_OK);
  for (LONG outside : {4, 8}) {
    EXPECT_EQ(SafeArrayGetElement(bytes.parray, &outside, &value), DISP_E_BADINDEX);
  }

  Variant copy;
  ASSERT_EQ(VariantCopy(&copy, &bytes), S_OK);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(copy.parray, &data), S_OK);
  // Index 7 is the third element, so 42 is found at offset 2 of the copy's data.
  EXPECT_THAT(std::vector(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + 3),
              testing::ElementsAre(0, 0, 42));
  // Access to the data locks the array. It must be unlocked again before the Variant's destructor
  // can free it.
  EXPECT_EQ(SafeArrayDestroy(copy.parray), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(copy.parray), S_OK);

  // The upper bound is lower bound + count - 1, so an empty array from 0 answers -1.
  EXPECT_EQ(SafeArrayGetUBound(ArrayOf(VT_UI1, 0, 0).parray, 1, &index), S_OK);
  EXPECT_EQ(index, -1);
}

TEST(Variants, OwnTheStringsAndInterfacesInTheirArrays) {
  Counted object;
  LONG first = 0;
  LONG second = 1;
  Variant copy;
  {
    Variant objects = ArrayOf(VT_UNKNOWN, 0, 1);
    SafeArrayPutElement(objects.parray, &first, &object);
    // Storing into the same slot again releases what it held, so one reference remains rather than
    // two.
    SafeArrayPutElement(objects.parray, &first, &object);
    EXPECT_EQ(object.references, 1u);
    Variant texts = ArrayOf(VT_BSTR, 0, 1);
    SafeArrayPutElement(texts.parray, &first, Bstr(QVTEXT("text")).get());

    Variant both = ArrayOf(VT_VARIANT, 0, 2);
    SafeArrayPutElement(both.parray, &first, &objects);
    SafeArrayPutElement(both.parray, &second, &texts);
    ASSERT_EQ(VariantCopy(&copy, &both), S_OK);
    // Copies go all the way down: `objects`, the array inside `both` and the one inside `copy`
    // hold one reference each.
    EXPECT_EQ(object.references, 3u);
  }
  // The block's end destroyed the sources, so the text read here can only come from the copy's own
  // arrays.
  Variant texts;
  Bstr text;
  ASSERT_EQ(SafeArrayGetElement(copy.parray, &second, texts.put()), S_OK);
  ASSERT_EQ(SafeArrayGetElement(texts.parray, &first, text.put()), S_OK);
  EXPECT_EQ(ToUtf8(text.view()), "text");

  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(copy.vt, VT_EMPTY);
  EXPECT_EQ(object.references, 0u);
}

// A scope's end runs its function on every way out but a dismissal, and what the function throws
// stays inside: a failure on its way out is the one that arrives.
TEST(ScopeExits, RunOnEveryWayOutAndKeepWhatTheyThrow) {
  int runs = 0;
  {
    const qvapi::ScopeExit counted([&] { ++runs; });
  }
  EXPECT_EQ(runs, 1);
  {
    qvapi::ScopeExit dismissed([&] { ++runs; });
    dismissed.Dismiss();
  }
  EXPECT_EQ(runs, 1);
  try {
    const qvapi::ScopeExit throwing([&] {
      ++runs;
      throw std::logic_error("the clean-up's");
    });
    // The clean-up throws while this exception unwinds the stack; if it escaped, the program would
    // terminate.
    throw std::runtime_error("the work's");
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "the work's");
  }
  EXPECT_EQ(runs, 2);
  const auto throws_alone = [&] {
    const qvapi::ScopeExit throwing([] { throw std::logic_error("the clean-up's"); });
  };
  EXPECT_NO_THROW(throws_alone());
}

}  // namespace
}  // namespace qvtest
