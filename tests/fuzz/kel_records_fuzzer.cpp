// Takes its input as what a feature phone answers for one record: the fields of a phonebook entry
// or of a calendar entry, or a bookmark file, chosen by the first byte. The phone's library hands
// the fields over as records with pointers; each field's value has the kind that its code fixes.
#include <fuzzer/FuzzedDataProvider.h>

#include <deque>

#include "content/kel/bookmarks/bookmark_file.h"
#include "content/kel/calendar/entry_codec.h"
#include "content/kel/phonebook/entry_codec.h"
#include "frame/exports/error.h"

using namespace qvapi;

namespace {

constexpr size_t kMostFields = 40;

// Keeps the texts that the fields point to.
class Texts {
 public:
  explicit Texts(FuzzedDataProvider& input) : input_(input) {}

  // Null now and then, as the phone leaves a text out.
  WCHAR* Next() {
    if (input_.ConsumeIntegralInRange(0, 15) == 0) return nullptr;
    String& text = texts_.emplace_back(input_.ConsumeIntegralInRange<size_t>(0, 64), WCHAR{0});
    for (WCHAR& unit : text) unit = input_.ConsumeIntegral<uint16_t>();
    return text.data();  // Ends with the string's own terminator.
  }

 private:
  FuzzedDataProvider& input_;
  std::deque<String> texts_;
};

template <class Value>
Value Take(FuzzedDataProvider& input) {
  Value value{};
  const std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(sizeof(Value));
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(&value));
  return value;
}

constexpr BYTE kContactCodes[] = {
    RUQ_PB_FIELD_NAME,      RUQ_PB_FIELD_EMAIL,      RUQ_PB_FIELD_POSTAL_TEXT,
    RUQ_PB_FIELD_NOTE,      RUQ_PB_FIELD_NUMBER,     RUQ_PB_FIELD_WEB,
    RUQ_PB_FIELD_PICTURE,   RUQ_PB_FIELD_ATTACHMENT, RUQ_PB_FIELD_WIRELESS_VILLAGE,
    RUQ_PB_FIELD_PTT,       RUQ_PB_FIELD_GROUP,      RUQ_PB_FIELD_FIRST_NAME,
    RUQ_PB_FIELD_LAST_NAME, RUQ_PB_FIELD_POSTAL,     RUQ_PB_FIELD_FORMAL_NAME,
    RUQ_PB_FIELD_SIP,       RUQ_PB_FIELD_JOB_TITLE,  RUQ_PB_FIELD_COMPANY,
    RUQ_PB_FIELD_NICKNAME,  RUQ_PB_FIELD_BIRTHDAY,
};

void DecodeContact(FuzzedDataProvider& input) {
  Texts texts(input);
  std::vector<RUQ_PB_FIELD> fields(input.ConsumeIntegralInRange<size_t>(0, kMostFields));
  for (RUQ_PB_FIELD& field : fields) {
    field.size = sizeof(RUQ_PB_FIELD);
    field.code =
        input.ConsumeBool() ? input.PickValueInArray(kContactCodes) : input.ConsumeIntegral<BYTE>();
    field.position = input.ConsumeIntegral<BYTE>();
    field.number_kind = input.ConsumeIntegral<BYTE>();
    if (field.code == RUQ_PB_FIELD_BIRTHDAY) {
      field.value.date = Take<RUQ_PB_DATE>(input);
    } else if (field.code == RUQ_PB_FIELD_POSTAL) {
      field.value.postal.size = sizeof(RUQ_PB_POSTAL);
      for (WCHAR*& part : field.value.postal.parts) part = texts.Next();
    } else if (field.code == RUQ_PB_FIELD_PICTURE || field.code == RUQ_PB_FIELD_ATTACHMENT ||
               field.code == RUQ_PB_FIELD_GROUP) {
      field.value.number = input.ConsumeIntegral<DWORD>();
    } else {
      field.value.text = texts.Next();
    }
  }
  const Bytes picture = input.ConsumeBytes<BYTE>(input.ConsumeIntegralInRange<size_t>(0, 256));
  const bool has_picture = input.ConsumeBool();
  Guard([&] {
    DecodeEntry(fields, [&](DWORD) -> std::optional<std::vector<BYTE>> {
      if (!has_picture) return std::nullopt;
      return picture;
    });
  });
}

constexpr WORD kCalendarIds[] = {
    RUQ_CAL_FIELD_ENTRY_ID,
    RUQ_CAL_FIELD_KIND,
    RUQ_CAL_FIELD_TYPE,
    RUQ_CAL_FIELD_RECURRENCE,
    RUQ_CAL_FIELD_RECURRENCE_VALUE1,
    RUQ_CAL_FIELD_PRIORITY,
    RUQ_CAL_FIELD_STATUS,
    RUQ_CAL_FIELD_OCCASION_NUMBER,
    RUQ_CAL_FIELD_RECURRENCE_VALUE2,
    RUQ_CAL_FIELD_RECURRENCE_VALUE3,
    RUQ_CAL_FIELD_TEXT1,
    RUQ_CAL_FIELD_TEXT2,
    RUQ_CAL_FIELD_TEXT3,
    RUQ_CAL_FIELD_TEXT4,
    RUQ_CAL_FIELD_START,
    RUQ_CAL_FIELD_END,
    RUQ_CAL_FIELD_ALARM,
    RUQ_CAL_FIELD_SILENT_ALARM,
    RUQ_CAL_FIELD_REPEAT_UNTIL,
    RUQ_CAL_FIELD_EXCEPTION,
    RUQ_CAL_FIELD_EXTENSION1,
    RUQ_CAL_FIELD_EXTENSION2,
    RUQ_CAL_FIELD_EXTENSION3,
};

void DecodeCalendarEntry(FuzzedDataProvider& input) {
  Texts texts(input);
  const CalendarTerms terms{.client_version = input.ConsumeIntegral<DWORD>(),
                            .platform_value = input.ConsumeIntegral<DWORD>(),
                            .for_versit = input.ConsumeBool()};
  std::vector<RUQ_CAL_FIELD> fields(input.ConsumeIntegralInRange<size_t>(0, kMostFields));
  for (RUQ_CAL_FIELD& field : fields) {
    field.size = sizeof(RUQ_CAL_FIELD);
    field.id =
        input.ConsumeBool() ? input.PickValueInArray(kCalendarIds) : input.ConsumeIntegral<WORD>();
    if (field.id >= RUQ_CAL_FIELD_TEXT1 && field.id <= RUQ_CAL_FIELD_TEXT4) {
      field.value.text = texts.Next();
    } else if (field.id >= RUQ_CAL_FIELD_START && field.id <= RUQ_CAL_FIELD_EXCEPTION) {
      field.value.date = Take<RUQ_CAL_DATE>(input);
    } else {
      field.value.number = input.ConsumeIntegral<DWORD>();
    }
  }
  const DataFormat format = input.ConsumeBool() ? DataFormat::kVersit : DataFormat::kRecord;
  Guard([&] {
    Owned<CA_DATA_CALENDAR> entry = DecodeEntry(fields, terms);
    ToCallerDates(*entry, format);
  });
}

void DecodeBookmark(FuzzedDataProvider& input) {
  const Bytes file = input.ConsumeRemainingBytes<BYTE>();
  Guard([&] {
    Owned<CA_DATA_BOOKMARK> bookmark;
    return DecodeBookmarkFile(file, bookmark);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
      DecodeContact(input);
      break;
    case 1:
      DecodeCalendarEntry(input);
      break;
    default:
      DecodeBookmark(input);
      break;
  }
  return 0;
}
