// Which class serves which content.
#include <initializer_list>

#include "content/core/combined/phonebook.h"
#include "content/core/open.h"
#include "content/kel/bookmarks/bookmarks.h"
#include "content/kel/calendar/calendar.h"
#include "content/kel/messages/mms_content.h"
#include "content/kel/messages/sms_content.h"
#include "content/kel/messages/sms_requests.h"
#include "content/kel/notes/notes.h"
#include "content/kel/phonebook/caller_groups.h"
#include "content/kel/phonebook/contacts.h"
#include "content/mav/bookmarks/bookmarks.h"
#include "content/mav/calendar/calendar.h"
#include "content/mav/caller_groups.h"
#include "content/mav/contacts/contacts.h"
#include "content/mav/file_sync/file_sync.h"
#include "content/mav/messages/mms.h"
#include "content/mav/messages/sms.h"
#include "content/mav/notes/notes.h"

namespace qvapi {
namespace {

struct ContentClass {
  DWORD target;
  Access access;
  std::shared_ptr<CContentConnectionBase> (*create)();
};

template <class Content>
constexpr ContentClass Serves(DWORD target, Access access) {
  return {target, access,
          []() -> std::shared_ptr<CContentConnectionBase> { return std::make_shared<Content>(); }};
}

// One row for each class: Serves<Class>(CA_CONTENT_..., Access::...).
constexpr std::initializer_list<ContentClass> kContentClasses = {
    Serves<CKelPhoneBookContent>(CA_CONTENT_CONTACTS, Access::kMessages),
    Serves<CKelCallerGroupContent>(CA_CONTENT_CALLER_GROUPS, Access::kMessages),
    Serves<CKelRuqSMSContent>(CA_CONTENT_SMS, Access::kMessages),
    Serves<CKelCalendarContent>(CA_CONTENT_CALENDAR, Access::kMessages),
    Serves<CKelNotesContent>(CA_CONTENT_NOTES, Access::kMessages),
    Serves<CKelFtSMSContent>(CA_CONTENT_SMS, Access::kFileSystem),
    Serves<CKelFtMMSContent>(CA_CONTENT_MMS, Access::kFileSystem),
    Serves<CMavPhoneBookContent>(CA_CONTENT_CONTACTS, Access::kPimHandler),
    Serves<CMavCallerGroupContent>(CA_CONTENT_CALLER_GROUPS, Access::kPimHandler),
    Serves<CMavSmsContent>(CA_CONTENT_SMS, Access::kPimHandler),
    Serves<CMavMmsContent>(CA_CONTENT_MMS, Access::kPimHandler),
    Serves<CMavCalendarContent>(CA_CONTENT_CALENDAR, Access::kPimHandler),
    Serves<CMavNotesContent>(CA_CONTENT_NOTES, Access::kPimHandler),
    Serves<CPhonebookContent>(CA_CONTENT_PHONEBOOK, Access::kNone),
    Serves<CKelBookmarkContent>(CA_CONTENT_BOOKMARKS, Access::kFileSystem),
    Serves<CMavBookmarkContent>(CA_CONTENT_BOOKMARKS, Access::kPimHandler),
    Serves<CMavFileSyncContent>(CA_CONTENT_FILES, Access::kNone),
};

}  // namespace

std::shared_ptr<CContentConnectionBase> CreateContent(DWORD target, Access access) {
  for (const ContentClass& row : kContentClasses) {
    if (row.target == target && row.access == access) return row.create();
  }
  return nullptr;
}

}  // namespace qvapi
