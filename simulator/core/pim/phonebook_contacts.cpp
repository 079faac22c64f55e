// A feature phone's own memory as a contacts store. The phone keeps of a vCard what its fields can
// hold.
#include <algorithm>

#include "simulator/core/files/phone_files.h"
#include "simulator/core/octets.h"
#include "simulator/core/phonebook/phonebook.h"
#include "simulator/core/pim/contacts.h"

namespace qvsim {
namespace {

struct FieldRow {
  uint32_t type;
  uint32_t sub_type;
  BYTE code;
  BYTE number_kind = 0;
};

constexpr uint32_t kGeneral = CA_FIELD_TYPE_CONTACT_GENERAL;
constexpr uint32_t kNumber = CA_FIELD_TYPE_CONTACT_NUMBER;
constexpr uint32_t kAddress = CA_FIELD_TYPE_CONTACT_ADDRESS;

// In either direction, the first row that fits is taken.
constexpr FieldRow kFieldRows[] = {
    {kGeneral, CA_FIELD_SUB_TYPE_NAME, RUQ_PB_FIELD_NAME},
    {kGeneral, CA_FIELD_SUB_TYPE_FN, RUQ_PB_FIELD_FIRST_NAME},
    {kGeneral, CA_FIELD_SUB_TYPE_LN, RUQ_PB_FIELD_LAST_NAME},
    {kGeneral, CA_FIELD_SUB_TYPE_COMPANY, RUQ_PB_FIELD_COMPANY},
    {kGeneral, CA_FIELD_SUB_TYPE_JOB_TITLE, RUQ_PB_FIELD_JOB_TITLE},
    {kGeneral, CA_FIELD_SUB_TYPE_BIRTHDAY, RUQ_PB_FIELD_BIRTHDAY},
    {kGeneral, CA_FIELD_SUB_TYPE_PICTURE, RUQ_PB_FIELD_PICTURE},
    {kGeneral, CA_FIELD_SUB_TYPE_NICKNAME, RUQ_PB_FIELD_NICKNAME},
    {kGeneral, CA_FIELD_SUB_TYPE_FORMAL_NAME, RUQ_PB_FIELD_FORMAL_NAME},
    {kNumber, CA_FIELD_SUB_TYPE_TEL, RUQ_PB_FIELD_NUMBER, RUQ_PB_NUMBER_GENERAL},
    {kNumber, CA_FIELD_SUB_TYPE_TEL, RUQ_PB_FIELD_NUMBER, RUQ_PB_NUMBER_PLAIN},
    {kNumber, CA_FIELD_SUB_TYPE_TEL_PREF, RUQ_PB_FIELD_NUMBER, RUQ_PB_NUMBER_GENERAL},
    {kNumber, CA_FIELD_SUB_TYPE_TEL_HOME, RUQ_PB_FIELD_NUMBER, RUQ_PB_NUMBER_HOME},
    {kNumber, CA_FIELD_SUB_TYPE_TEL_WORK, RUQ_PB_FIELD_NUMBER, RUQ_PB_NUMBER_WORK},
    {kNumber, CA_FIELD_SUB_TYPE_TEL_WORK, RUQ_PB_FIELD_NUMBER, RUQ_PB_NUMBER_OFFICE},
    {kNumber, CA_FIELD_SUB_TYPE_PAGER, RUQ_PB_FIELD_NUMBER, RUQ_PB_NUMBER_PAGER},
    {kNumber, CA_FIELD_SUB_TYPE_MOBILE, RUQ_PB_FIELD_NUMBER, RUQ_PB_NUMBER_MOBILE},
    {kNumber, CA_FIELD_SUB_TYPE_FAX, RUQ_PB_FIELD_NUMBER, RUQ_PB_NUMBER_FAX},
    {kNumber, CA_FIELD_SUB_TYPE_VIDEO, RUQ_PB_FIELD_NUMBER, RUQ_PB_NUMBER_VIDEO},
    {kNumber, CA_FIELD_SUB_TYPE_VOIP, RUQ_PB_FIELD_NUMBER, RUQ_PB_NUMBER_VOIP},
    {kAddress, CA_FIELD_SUB_TYPE_POSTAL, RUQ_PB_FIELD_POSTAL},
    {kAddress, CA_FIELD_SUB_TYPE_POSTAL, RUQ_PB_FIELD_POSTAL_TEXT},
    {kAddress, CA_FIELD_SUB_TYPE_EMAIL, RUQ_PB_FIELD_EMAIL},
    {kAddress, CA_FIELD_SUB_TYPE_WEB, RUQ_PB_FIELD_WEB},
    {kAddress, CA_FIELD_SUB_TYPE_PTT, RUQ_PB_FIELD_PTT},
    {kAddress, CA_FIELD_SUB_TYPE_SIP_FOR_VIDEO, RUQ_PB_FIELD_SIP},
    {CA_FIELD_TYPE_CONTACT_PI, CA_FIELD_SUB_TYPE_NOTE, RUQ_PB_FIELD_NOTE},
    {CA_FIELD_TYPE_CONTACT_PI, CA_FIELD_SUB_TYPE_WIRELESS_VILLAGE, RUQ_PB_FIELD_WIRELESS_VILLAGE},
    // The phone keeps one kind of these, whatever the card says of home or work.
    {kNumber, CA_FIELD_SUB_TYPE_MOBILE_HOME, RUQ_PB_FIELD_NUMBER, RUQ_PB_NUMBER_MOBILE},
    {kNumber, CA_FIELD_SUB_TYPE_MOBILE_WORK, RUQ_PB_FIELD_NUMBER, RUQ_PB_NUMBER_MOBILE},
    {kNumber, CA_FIELD_SUB_TYPE_FAX_HOME, RUQ_PB_FIELD_NUMBER, RUQ_PB_NUMBER_FAX},
    {kNumber, CA_FIELD_SUB_TYPE_FAX_WORK, RUQ_PB_FIELD_NUMBER, RUQ_PB_NUMBER_FAX},
    {kAddress, CA_FIELD_SUB_TYPE_EMAIL_HOME, RUQ_PB_FIELD_EMAIL},
    {kAddress, CA_FIELD_SUB_TYPE_EMAIL_WORK, RUQ_PB_FIELD_EMAIL},
    {kAddress, CA_FIELD_SUB_TYPE_WEB_HOME, RUQ_PB_FIELD_WEB},
    {kAddress, CA_FIELD_SUB_TYPE_WEB_WORK, RUQ_PB_FIELD_WEB},
};

// Where a vCard's address has each of the phone's parts.
constexpr size_t kCardPartOf[RUQ_PB_POSTAL_PART_COUNT] = {6, 1, 3, 4, 2, 5};
constexpr size_t kCardStreet = kCardPartOf[RUQ_PB_POSTAL_STREET];

class PhonebookContacts final : public PimStore {
 public:
  explicit PhonebookContacts(Phone& phone) : phone_(phone), book_(phone.Store<Phonebook>()) {}

  std::vector<PimItem> Items() override {
    std::vector<PimItem> items;
    for (const PhonebookEntry& entry : book_.All(RUQ_PB_MEMORY_PHONE)) {
      items.push_back({entry.unique_id, ToBytes(Write(ToObject(ContactOf(entry))))});
    }
    return items;
  }

  bool Has(uint64_t uid) override { return Find(uid).has_value(); }

  std::optional<uint64_t> Apply(const PimChange& change) override {
    const auto lock = phone_.Lock();
    if (change.action == PIM_ACTION_ADD_ITEM) {
      if (book_.Count(RUQ_PB_MEMORY_PHONE) >= book_.Describe(RUQ_PB_MEMORY_PHONE).capacity) {
        Refuse(PIM_E_STORE_FULL);
      }
      return book_.Put({FieldsOf(change.payload)}).unique_id;
    }
    const std::optional<PhonebookEntry> entry = Find(change.uid);
    if (!entry) Refuse(change.uid == 0 ? QV_ERR_STORE_NOT_SUPPORTED : PIM_E_NOT_FOUND);
    if (change.action == PIM_ACTION_DELETE_ITEM) {
      book_.Delete(entry->unique_id);
    } else {
      book_.Rewrite(*entry, FieldsOf(change.payload));
    }
    return change.uid;
  }

 private:
  std::optional<PhonebookEntry> Find(uint64_t uid) {
    const auto entry = book_.Find(static_cast<DWORD>(uid));
    const bool found = entry && entry->unique_id == uid && entry->memory == RUQ_PB_MEMORY_PHONE;
    return found ? entry : std::nullopt;
  }

  versit::Contact ContactOf(const PhonebookEntry& entry) {
    versit::Contact contact;
    for (const PhonebookField& field : entry.fields) {
      const auto* row = std::ranges::find_if(kFieldRows, [&](const FieldRow& candidate) {
        return candidate.code == field.code && candidate.number_kind == field.number_kind;
      });
      if (row == std::end(kFieldRows)) continue;
      if (auto value = ValueOf(field)) contact.fields.push_back({row->type, row->sub_type, *value});
    }
    return contact;
  }

  std::optional<versit::Value> ValueOf(const PhonebookField& field) {
    versit::PostalAddress address;
    switch (field.code) {
      case RUQ_PB_FIELD_BIRTHDAY:
        return versit::Date{field.date.year, field.date.month, field.date.day, field.date.hour,
                            field.date.minute};
      case RUQ_PB_FIELD_PICTURE:
        return PictureOf(field);
      case RUQ_PB_FIELD_POSTAL:
        for (size_t i = 0; i < field.postal.size(); ++i) address[kCardPartOf[i]] = field.postal[i];
        return address;
      case RUQ_PB_FIELD_POSTAL_TEXT:
        address[kCardStreet] = field.text;
        return address;
      default:
        return field.text;
    }
  }

  std::optional<versit::Value> PictureOf(const PhonebookField& field) {
    const std::optional<String> path = book_.FilePath(field.number);
    if (!path || !phone_.files().Exists(*path)) return std::nullopt;
    return versit::Picture{QVTEXT("JPEG"), std::string(AsChars(phone_.files().Read(*path)))};
  }

  std::vector<PhonebookField> FieldsOf(ByteView card) {
    const versit::Contact contact =
        ParsePayload([&] { return versit::ReadContact(AsChars(card)); });
    const PhonebookMemory memory = book_.Describe(RUQ_PB_MEMORY_PHONE);
    std::vector<PhonebookField> fields;
    for (const versit::Field& field : contact.fields) {
      const auto* row = std::ranges::find_if(kFieldRows, [&](const FieldRow& candidate) {
        return candidate.sub_type == field.sub_type &&
               memory.Takes({candidate.code, {}, candidate.number_kind});
      });
      if (row != std::end(kFieldRows)) fields.push_back(FieldOf(*row, field.value));
    }
    if (fields.empty()) Refuse(PIM_E_BAD_REQUEST);
    return fields;
  }

  PhonebookField FieldOf(const FieldRow& row, const versit::Value& value) {
    PhonebookField field{row.code, {}, row.number_kind};
    if (const auto* picture = std::get_if<versit::Picture>(&value)) {
      field = book_.AddFile(ToBytes(picture->bytes));
    } else if (const auto* date = std::get_if<versit::Date>(&value)) {
      field.date = {date->year, date->month, date->day, date->hour, date->minute};
    } else if (const auto* address = std::get_if<versit::PostalAddress>(&value)) {
      for (size_t i = 0; i < field.postal.size(); ++i) field.postal[i] = (*address)[kCardPartOf[i]];
      if (row.code == RUQ_PB_FIELD_POSTAL_TEXT) field = {row.code, (*address)[kCardStreet]};
    } else if (const auto* text = std::get_if<String>(&value)) {
      field.text = *text;
    }
    return field;
  }

  Phone& phone_;
  Phonebook& book_;
};

}  // namespace

PimStore* FeaturePhoneContactsOf(Phone& phone) {
  if (phone.profile().Text("property.BQAPI_MSGServer") != QVTEXT("1")) return nullptr;
  return &phone.Store<PhonebookContacts>();
}

}  // namespace qvsim
