// The conversions and the parser as the library's exports. The journal has each under its own name,
// with the argument "kind".
#include <cstring>

#include "platform/owners.h"
#include "simulator/zimbrel/module.h"
#include "simulator/zimbrel/records.h"

namespace qvsim {
namespace {

template <class Record>
bool IsValidSize(DWORD size) {
  return size == sizeof(Record) ||
         (std::is_same_v<Record, CA_DATA_CALENDAR> &&
          (size == CA_DATA_CALENDAR_SIZE_V1 || size == CA_DATA_CALENDAR_SIZE_V2 ||
           size == CA_DATA_CALENDAR_SIZE_V3));
}

// A whole copy of a caller's record, which may be of an older and shorter form.
template <class Record>
Record CopyIn(const void* source) {
  const DWORD size = Required(static_cast<const DWORD*>(source));
  if (!IsValidSize<Record>(size)) Refuse(QV_ERR_INVALID_PARAMETER);
  Record record{};
  std::memcpy(&record, source, size);
  return record;
}

template <class Record>
void Release(void* target) {
  const auto record = CopyIn<Record>(target);
  Free(record);
  std::memset(target, 0, record.size);
  *static_cast<DWORD*>(target) = record.size;
}

// A failure leaves `target` as it was.
template <class Record, auto Read>
void Fill(std::string_view text, void* target) {
  Record record{};
  record.size = CopyIn<Record>(target).size;
  qvapi::ScopeExit undo([&] { Free(record); });
  Store(Read(text), record);
  undo.Dismiss();
  std::memcpy(target, &record, record.size);
}

struct Conversion {
  DWORD kind;
  versit::Object (*to_object)(const void* record);
  void (*fill)(std::string_view text, void* record);
  void (*validate)(std::string_view text);
  void (*release)(void* record);
};

template <class Record, auto Read>
constexpr Conversion MakeConversion(DWORD kind) {
  return {kind, [](const void* record) { return versit::ToObject(Load(CopyIn<Record>(record))); },
          Fill<Record, Read>, [](std::string_view text) { Read(text); }, Release<Record>};
}

const Conversion& ConversionOf(DWORD kind) {
  static const Conversion kConversions[] = {
      MakeConversion<CA_DATA_CONTACT, versit::ReadContact>(VERSIT_KIND_CONTACT),
      MakeConversion<CA_DATA_CALENDAR, versit::ReadCalendarEntry>(VERSIT_KIND_CALENDAR),
      MakeConversion<CA_DATA_MESSAGE, versit::ReadMessage>(VERSIT_KIND_MESSAGE),
      MakeConversion<CA_DATA_BOOKMARK, versit::ReadBookmark>(VERSIT_KIND_BOOKMARK),
      MakeConversion<CA_DATA_CALLER_GROUP, versit::ReadGroup>(VERSIT_KIND_CALLER_GROUP),
  };
  for (const Conversion& conversion : kConversions) {
    if (conversion.kind == kind) return conversion;
  }
  Refuse(QV_ERR_INVALID_PARAMETER);
}

std::string_view TextOf(const CA_DATA_VERSIT* versit) {
  return Load(CopyIn<CA_DATA_VERSIT>(versit));
}

void HandOut(const versit::Object& object, CA_DATA_VERSIT* versit) {
  CopyIn<CA_DATA_VERSIT>(versit);
  Store(versit::Write(object), *versit);
}

void RequireMms(DWORD kind) {
  if (kind != TUBAPI_OBJECT_MMS) Refuse(QV_ERR_INVALID_PARAMETER);
}

Call CallOf(const char* name, DWORD kind) { return {.name = name, .arguments = {{"kind", kind}}}; }

}  // namespace
}  // namespace qvsim

using namespace qvsim;

QVRESULT QVCALL ConvertToVersit(DWORD kind, const void* record, CA_DATA_VERSIT* versit) {
  return VersitLibrary().Serve(CallOf("ConvertToVersit", kind),
                               [&] { HandOut(ConversionOf(kind).to_object(record), versit); });
}

QVRESULT QVCALL ConvertToVersit2(DWORD device_type, DWORD platform_value, DWORD uid_low,
                                 DWORD uid_high, DWORD kind, const void* record,
                                 CA_DATA_VERSIT* versit) {
  const Call call{.name = "ConvertToVersit2",
                  .arguments = {{"kind", kind},
                                {"device_type", device_type},
                                {"platform_value", platform_value},
                                {"uid", uint64_t{uid_high} << 32 | uid_low}}};
  return VersitLibrary().Serve(call, [&] {
    versit::Object object = ConversionOf(kind).to_object(record);
    const uint32_t target[] = {device_type, platform_value, uid_low, uid_high};
    object.Add("X-TARGET", versit::JoinNumbers(target, ';'));
    HandOut(object, versit);
  });
}

QVRESULT QVCALL ConvertFromVersit(DWORD kind, const CA_DATA_VERSIT* versit, void* record) {
  return VersitLibrary().Serve(CallOf("ConvertFromVersit", kind),
                               [&] { ConversionOf(kind).fill(TextOf(versit), record); });
}

QVRESULT QVCALL ValidateVersitData(DWORD kind, const CA_DATA_VERSIT* versit) {
  return VersitLibrary().Serve(CallOf("ValidateVersitData", kind),
                               [&] { ConversionOf(kind).validate(TextOf(versit)); });
}

QVRESULT QVCALL FreeConverterData(DWORD kind, void* record) {
  return VersitLibrary().Serve(CallOf("FreeConverterData", kind),
                               [&] { ConversionOf(kind).release(record); });
}

QVRESULT QVCALL FreeVersitData(CA_DATA_VERSIT* versit) {
  return VersitLibrary().Serve({.name = "FreeVersitData"},
                               [&] { Release<CA_DATA_VERSIT>(versit); });
}

QVRESULT QVCALL TUBAPI_ParseDataObject(DWORD kind, const CA_DATA_VERSIT* object,
                                       TUBAPI_MESSAGE* parsed) {
  return DataObjectLibrary().Serve(CallOf("TUBAPI_ParseDataObject", kind), [&] {
    RequireMms(kind);
    Store(ReadMmsHeader(TextOf(object)), Required(parsed));
  });
}

QVRESULT QVCALL TUBAPI_FreeParsedData(DWORD kind, TUBAPI_MESSAGE* parsed) {
  return DataObjectLibrary().Serve(CallOf("TUBAPI_FreeParsedData", kind), [&] {
    RequireMms(kind);
    Free(Required(parsed));
    *parsed = {};
  });
}
