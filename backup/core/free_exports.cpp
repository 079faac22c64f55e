#include <qvapi/backup.h>

#include <cstring>

#include "frame/exports/error.h"
#include "frame/memory.h"

using namespace qvapi;

namespace {

constexpr bool kWipe = true;

template <class... Texts>
void FreeTexts(Texts&... texts) {
  ((texts = SafeSysFreeString(texts)), ...);
}

// Empty when the caller's array cannot be read.
template <class T>
std::span<T> ElementsOf(T* elements, DWORD count) {
  return IsReadableArray(elements, count) ? std::span(elements, count) : std::span<T>();
}

// A record that is released and zeroed is touched whole, whatever its size word says.
template <class Record>
Record& DerefWhole(Record* record, size_t size = sizeof(Record)) {
  if (!IsReadable(record, size)) ThrowError(QV_ERR_INVALID_POINTER);
  return *record;
}

// Runs `release` on a caller's record, and zeroes it.
template <class Record, class Release>
QVRESULT FreeRecord(Record* record, Release release) {
  return Guard([&] {
    release(DerefWhole(record));
    std::memset(record, 0, sizeof(Record));
  });
}

template <class Node>
QVRESULT FreeList(Node* first, BSTR Node::*one_text, BSTR Node::*other_text) {
  return Guard([&] {
    for (Node* node = &DerefSized(first); IsReadableArray(node, 1); node = node->next) {
      FreeTexts(node->*one_text, node->*other_text);
    }
    FreeHeapBlock(first, kWipe);
  });
}

}  // namespace

QVRESULT QVCALL DEFreeDeviceInfoStructure(DE_DEVICE_INFO* record) {
  return FreeRecord(record, [](DE_DEVICE_INFO& info) {
    FreeTexts(info.type_designator, info.name, info.software_version, info.language);
    FreeHeapBlock(info.memories, kWipe);
  });
}

QVRESULT QVCALL DEFreeFileInfoStructure(DE_FILE_INFO* record) {
  return FreeRecord(record, [](DE_FILE_INFO& info) {
    FreeTexts(info.type_designator, info.name, info.software_version, info.language);
    FreeHeapBlock(info.sections, kWipe);
  });
}

QVRESULT QVCALL DEFreeItemInfoStructure(DE_ITEM_INFO* record) {
  return Guard([&] {
    const bool full_form = DerefWhole(record, DE_ITEM_INFO_SIZE_V1).size == DE_ITEM_INFO_SIZE;
    if (full_form) DerefWhole(record);
    FreeTexts(record->name, record->location);
    if (full_form) FreeTexts(record->memory_name);
    std::memset(record, 0, full_form ? DE_ITEM_INFO_SIZE : DE_ITEM_INFO_SIZE_V1);
  });
}

QVRESULT QVCALL DEFreeItemDataStructure(DE_ITEM_DATA* record) {
  return FreeRecord(record, [](DE_ITEM_DATA& item) { FreeHeapBlock(item.data); });
}

QVRESULT QVCALL DEFreeOperationResultStructure(DE_OPERATION_RESULT* record) {
  return Guard([&] {
    if (DerefWhole(record).count == 0 || !IsReadable(record->items)) return;
    for (DE_OPERATION_RESULT_ITEM& item : ElementsOf(record->items, record->count)) {
      FreeTexts(item.text);
      FreeHeapBlock(item.data);
    }
    FreeHeapBlock(record->items);
    *record = {};
  });
}

QVRESULT QVCALL DEFreeFileStorageStructure(DE_FILE_STORAGE* first) {
  return FreeList(first, &DE_FILE_STORAGE::path, &DE_FILE_STORAGE::memory_name);
}

QVRESULT QVCALL DEFreeLocationPairStructure(DE_LOCATION_PAIR* first) {
  return FreeList(first, &DE_LOCATION_PAIR::stored_path, &DE_LOCATION_PAIR::phone_folder);
}

QVRESULT QVCALL DEFreeDEUFMapStructure(DE_UF_MAP* record) {
  return FreeRecord(record, [](DE_UF_MAP& map) {
    if (map.size != DE_UF_MAP_SIZE) ThrowError(QV_ERR_INVALID_PARAMETER);
    for (DE_FILE_STORAGE& file : ElementsOf(map.files, map.file_count)) {
      FreeTexts(file.path, file.memory_name);
    }
    FreeHeapBlock(map.files, kWipe);
    FreeTexts(map.reserved_texts1[0], map.reserved_texts1[1], map.reserved_texts2[0],
              map.reserved_texts2[1], map.reserved_text3);
    for (DE_UF_MAP& child : ElementsOf(map.children, map.child_count)) {
      DEFreeDEUFMapStructure(&child);
    }
    FreeHeapBlock(map.children, kWipe);
  });
}
