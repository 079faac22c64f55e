// VARIANTs and SAFEARRAYs, each of which may hold the other.

#include <cstring>
#include <new>

#include "platform/com.h"

namespace {

struct TypedArray : SAFEARRAY {
  VARTYPE type;
};

VARTYPE TypeOf(const SAFEARRAY* array) { return static_cast<const TypedArray*>(array)->type; }

// 0 for a type that no array can hold.
ULONG SizeOfValue(VARTYPE type) {
  constexpr struct {
    VARTYPE type;
    ULONG size;
  } kSizes[] = {
      {VT_I1, 1},
      {VT_UI1, 1},
      {VT_I2, 2},
      {VT_UI2, 2},
      {VT_BOOL, 2},
      {VT_I4, 4},
      {VT_UI4, 4},
      {VT_INT, 4},
      {VT_UINT, 4},
      {VT_ERROR, 4},
      {VT_I8, 8},
      {VT_UI8, 8},
      {VT_R8, 8},
      {VT_DATE, 8},
      {VT_BSTR, sizeof(BSTR)},
      {VT_UNKNOWN, sizeof(void*)},
      {VT_VARIANT, sizeof(VARIANT)},
  };
  for (const auto& entry : kSizes) {
    if (entry.type == type) return entry.size;
  }
  return 0;
}

bool IsVariantType(VARTYPE type) {
  return type == VT_EMPTY || type == VT_NULL ||
         (type != VT_VARIANT && SizeOfValue(type & ~(VT_ARRAY | VT_BYREF)) != 0);
}

bool OwnsSomething(VARTYPE type) {
  return type == VT_BSTR || type == VT_UNKNOWN || type == VT_VARIANT;
}

bool OwnsArray(VARTYPE type) { return (type & (VT_ARRAY | VT_BYREF)) == VT_ARRAY; }

// Gives up what the value at `place` owns.
HRESULT ReleaseValue(VARTYPE type, void* place) {
  if (OwnsArray(type)) return SafeArrayDestroy(*static_cast<SAFEARRAY**>(place));
  if (type == VT_VARIANT) return VariantClear(static_cast<VARIANT*>(place));
  if (type == VT_BSTR) SysFreeString(*static_cast<BSTR*>(place));
  if (type == VT_UNKNOWN) {
    if (IUnknown* object = *static_cast<IUnknown**>(place)) object->Release();
  }
  return S_OK;
}

// Turns a bitwise copy at `place` into a value of its own. After a failure it owns nothing.
HRESULT DuplicateValue(VARTYPE type, void* place) {
  if (OwnsArray(type)) {
    auto* array = static_cast<SAFEARRAY**>(place);
    return SafeArrayCopy(*array, array);
  }
  if (type == VT_VARIANT) {
    auto* variant = static_cast<VARIANT*>(place);
    return DuplicateValue(variant->vt, &variant->byref);
  }
  if (type == VT_BSTR) {
    BSTR& text = *static_cast<BSTR*>(place);
    if (!text) return S_OK;
    text = SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
    return text ? S_OK : E_OUTOFMEMORY;
  }
  if (type == VT_UNKNOWN) {
    if (IUnknown* object = *static_cast<IUnknown**>(place)) object->AddRef();
  }
  return S_OK;
}

ULONG CountOf(const SAFEARRAY* array) { return array->rgsabound[0].cElements; }

void* ElementAt(SAFEARRAY* array, size_t position) {
  return static_cast<BYTE*>(array->pvData) + position * array->cbElements;
}

// Null when the index is out of bounds.
void* FindElement(SAFEARRAY* array, LONG index) {
  const int64_t position = int64_t{index} - array->rgsabound[0].lLbound;
  return position >= 0 && position < CountOf(array) ? ElementAt(array, position) : nullptr;
}

HRESULT CopyElement(const SAFEARRAY* array, void* target, const void* source) {
  std::memcpy(target, source, array->cbElements);
  return DuplicateValue(TypeOf(array), target);
}

}  // namespace

void VariantInit(VARIANT* variant) { variant->vt = VT_EMPTY; }

HRESULT VariantClear(VARIANT* variant) {
  if (!variant) return E_INVALIDARG;
  if (!IsVariantType(variant->vt)) return DISP_E_BADVARTYPE;
  const HRESULT result = ReleaseValue(variant->vt, &variant->byref);
  if (SUCCEEDED(result)) VariantInit(variant);
  return result;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
  if (!target || !source) return E_INVALIDARG;
  if (!IsVariantType(source->vt)) return DISP_E_BADVARTYPE;
  if (target == source) return S_OK;
  const HRESULT result = VariantClear(target);
  if (FAILED(result)) return result;
  *target = *source;
  return DuplicateValue(VT_VARIANT, target);
}

SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dimensions, SAFEARRAYBOUND* bounds) {
  if (dimensions != 1 || !bounds) return nullptr;
  return SafeArrayCreateVector(type, bounds->lLbound, bounds->cElements);
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lower_bound, ULONG count) {
  const ULONG size = SizeOfValue(type);
  if (size == 0) return nullptr;
  void* data = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, SIZE_T{size} * count);
  if (!data) return nullptr;
  const SAFEARRAY descriptor = {
      .cDims = 1, .cbElements = size, .pvData = data, .rgsabound = {{count, lower_bound}}};
  SAFEARRAY* array = new (std::nothrow) TypedArray{descriptor, type};
  if (!array) HeapFree(GetProcessHeap(), 0, data);
  return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  if (OwnsSomething(TypeOf(array))) {
    for (ULONG i = 0; i < CountOf(array); ++i) ReleaseValue(TypeOf(array), ElementAt(array, i));
  }
  HeapFree(GetProcessHeap(), 0, array->pvData);
  delete static_cast<TypedArray*>(array);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
  if (!copy) return E_INVALIDARG;
  *copy = nullptr;
  if (!array) return S_OK;
  SAFEARRAY* made = SafeArrayCreate(TypeOf(array), array->cDims, array->rgsabound);
  if (!made) return E_OUTOFMEMORY;
  if (OwnsSomething(TypeOf(array))) {
    for (ULONG i = 0; i < CountOf(array); ++i) {
      const HRESULT result = CopyElement(array, ElementAt(made, i), ElementAt(array, i));
      if (FAILED(result)) {
        SafeArrayDestroy(made);
        return result;
      }
    }
  } else {
    std::memcpy(made->pvData, array->pvData, size_t{CountOf(array)} * array->cbElements);
  }
  *copy = made;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type) {
  if (!array || !type) return E_INVALIDARG;
  *type = TypeOf(array);
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  const HRESULT result = SafeArrayGetLBound(array, dimension, bound);
  if (SUCCEEDED(result)) *bound = static_cast<LONG>(int64_t{*bound} + CountOf(array) - 1);
  return result;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data) return E_INVALIDARG;
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* index, void* value) {
  if (!array || !index || !value) return E_INVALIDARG;
  const void* element = FindElement(array, *index);
  return element ? CopyElement(array, value, element) : DISP_E_BADINDEX;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* index, void* value) {
  if (!array || !index) return E_INVALIDARG;
  void* element = FindElement(array, *index);
  if (!element) return DISP_E_BADINDEX;
  // Strings and interfaces are passed as they are, everything else by address.
  const VARTYPE type = TypeOf(array);
  const void* source = type == VT_BSTR || type == VT_UNKNOWN ? &value : value;
  if (!source) return E_INVALIDARG;
  VARIANT old_value;  // Large enough for any element.
  std::memcpy(&old_value, element, array->cbElements);
  const HRESULT result = CopyElement(array, element, source);
  ReleaseValue(type, &old_value);
  return result;
}
