#include "backup/core/session/device_offer.h"

#include "backup/core/file/file_info.h"
#include "backup/core/session/operation.h"
#include "frame/device/phone_file_system.h"
#include "frame/device/ruqapi.h"
#include "frame/memory.h"

namespace qvapi {
namespace {

// Groups of request messages.
constexpr DWORD kPhonebookGroup = 0x300;
constexpr DWORD kCalendarGroup = 0x1300;
constexpr DWORD kSmsGroup = 0x1400;
constexpr DWORD kBookmarksGroup = 0x3F00;
constexpr DWORD kSettingsGroups[] = {0x2200, 0x3E00, 0x3900};

struct Offer {
  void AddToBoth(DWORD content, DWORD sub = 0) {
    for (ContentMasks* masks : {&platform, &ct}) {
      masks->content |= content;
      masks->sub |= sub;
    }
  }

  ContentMasks platform;
  ContentMasks ct;
};

bool Served(Access access) { return access != Access::kNone; }

Offer OfferOfSmartphone(const BackupDevice& device) {
  const AccessTable& access = device.access;
  const DWORD messages =
      (Served(access.sms) ? DE_SUB_SMS : 0) | (Served(access.mms) ? DE_SUB_MMS : 0);

  Offer offer = {.ct = {DE_CONTENT_CONTACTS, messages}};
  if (messages) offer.ct.content |= DE_CONTENT_MESSAGES;
  if (Served(access.bookmarks)) offer.ct.content |= DE_CONTENT_BOOKMARKS;
  if (Served(access.calendar)) {
    offer.ct.content |= DE_CONTENT_CALENDAR;
    offer.ct.sub |= DE_SUB_CALENDAR_ENTRIES | (Served(access.notes) ? DE_SUB_NOTES : 0);
  }

  if (device.IsSecureBackupPhone()) {
    offer.platform = {kPlatformContents | DE_CONTENT_DEVICE_IMAGE};
  } else if (!device.IsLegacySmartphone() || device.HasServerPlatform()) {
    offer.platform = {kPlatformContents, messages};
  }
  return offer;
}

Offer OfferOfFeaturePhone(const BackupDevice& device) {
  RUQ_CONNECTION connection{};
  const QVRESULT opened = RuqOpenConnection(device.connection_id, &connection);
  ThrowIfFailed(opened == QV_ERR_FAILED ? QV_ERR_FILE_SYSTEM_UNAVAILABLE : opened);
  const ScopeExit close([&] { RuqCloseConnection(connection); });
  const auto supports = [&](DWORD group) {
    DWORD answer = 0;
    return RuqMsgSupportQuery(connection, group, &answer) == QV_OK;
  };

  const AccessTable& access = device.access;
  Offer offer;
  if (supports(kPhonebookGroup)) offer.AddToBoth(DE_CONTENT_CONTACTS);
  const bool has_notes = supports(kCalendarGroup);
  if (has_notes || access.calendar == Access::kMessages) {
    offer.AddToBoth(DE_CONTENT_CALENDAR);
    offer.ct.sub |= DE_SUB_CALENDAR_ENTRIES | (has_notes ? DE_SUB_NOTES : 0);
  }
  if (access.sms == Access::kFileSystem || (Served(access.sms) && supports(kSmsGroup))) {
    offer.AddToBoth(DE_CONTENT_MESSAGES, DE_SUB_SMS);
  }
  if (access.mms == Access::kFileSystem) offer.AddToBoth(DE_CONTENT_MESSAGES, DE_SUB_MMS);
  if (Served(access.bookmarks) && (supports(kBookmarksGroup) || device.HasFileSystem())) {
    offer.platform.content |= DE_CONTENT_BOOKMARKS;
  }
  if (access.bookmarks == Access::kFileSystem || access.bookmarks == Access::kPimHandler) {
    offer.ct.content |= DE_CONTENT_BOOKMARKS;
  }
  if (std::ranges::any_of(kSettingsGroups, supports)) offer.platform.content |= DE_CONTENT_SETTINGS;
  return offer;
}

// Goes by what the name contains, so that memories outside kMemories are counted too.
DWORD MemoryBitOfType(StringView type) {
  for (const Memory* kind : {&kSecondPhoneMemory, &kPhoneMemory, &kCardMemory, &kMassMemory}) {
    if (type.find(kind->name) != StringView::npos) return kind->bit;
  }
  return 0;
}

DE_FILE_SECTION_INFO MemoryRecord(DWORD bit, const MemoryValues& values) {
  const bool use_known = values.used != VEXU_BYTES_UNKNOWN;
  return {.size = DE_FILE_SECTION_INFO_SIZE,
          .kind = DE_KIND_CONTENT_TYPE,
          .content = DE_CONTENT_USER_FILES,
          .sub = bit,
          .used_bytes = use_known ? values.used : 0,
          .total_bytes = use_known ? values.total : values.free};
}

void PutOffer(const Offer& offer, DE_DEVICE_INFO& record) {
  record.platform_content = offer.platform.content;
  record.platform_sub = offer.platform.sub;
  record.ct_content = offer.ct.content;
  record.ct_sub = offer.ct.sub;
}

}  // namespace

MemorySurvey CheckDeviceMemory(const BackupDevice& device, DWORD client_version, bool skip_cards,
                               CVEXUFSNotify& listener) {
  MemorySurvey survey;
  survey.result = CodeOfFailure([&] {
    PhoneFileSystem files;
    ThrowIfFailed(files.Open(device.device_id));
    const ProgressListening listening(files, &listener);
    std::vector<String> types;
    ThrowIfFailed(files.GetMemoryTypes(types));

    QVRESULT result = QV_OK;
    for (const String& type : types) {
      const DWORD bit = MemoryBitFor(MemoryBitOfType(type), client_version);
      if (bit == 0 || (skip_cards && bit == DE_MEMORY_CARD)) continue;
      survey.bits |= bit;
      if (Failed(result)) continue;
      MemoryValues values;
      result = files.GetMemoryValues(type, values);
      if (Succeeded(result)) survey.memories.push_back(MemoryRecord(bit, values));
      result = Operation::FilterResult(result);
    }
    return result;
  });
  return survey;
}

void DescribeDevice(const BackupDevice& device, DWORD client_version, CVEXUFSNotify& listener,
                    DE_DEVICE_INFO& record) {
  record = {.size = record.size,
            .device_type = device.device_type,
            .reserved1 = record.reserved1,
            .reserved2 = record.reserved2};
  record.type_designator = NewBstr(device.type_code);
  record.name = NewBstr(device.friendly_name);
  record.software_version = NewBstr(device.software_version);
  record.language = NewBstr(device.language);

  Offer offer = device.IsFeaturePhone() ? OfferOfFeaturePhone(device) : OfferOfSmartphone(device);
  PutOffer(offer, record);
  if (!device.HasFileSystem()) return;

  const bool skip_cards = device.IsLegacySmartphone() && device.HasServerPlatform();
  const MemorySurvey survey = CheckDeviceMemory(device, client_version, skip_cards, listener);
  if (survey.bits) offer.AddToBoth(DE_CONTENT_USER_FILES, survey.bits);
  PutOffer(offer, record);
  record.memories = HeapBlock<DE_FILE_SECTION_INFO>(std::span(survey.memories)).release();
  record.memory_count = static_cast<DWORD>(survey.memories.size());
  if (survey.result != QV_ERR_DEVICE_NOT_SUPPORTED) ThrowIfFailed(survey.result);
}

}  // namespace qvapi
