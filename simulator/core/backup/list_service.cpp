// The backup of the smartphones that have a backup list. Their stores lie in the listed files from
// the start of a backup to its end, and are taken from there at the end of a restore.
#include "peers/backup_requests.h"
#include "peers/vexulink.h"
#include "simulator/core/backup/backed_up_store.h"
#include "simulator/core/files/phone_files.h"
#include "simulator/core/files/request_channel.h"

namespace qvsim {
namespace {

const ProfileValues kListPhone = {
    "mav-list",
    {
        {"folders.stores", R"(C:\System\Data\Contacts, C:\System\Data\Agenda, C:\System\Mail)"},
        {R"(file.C:\System\backup.xml)",
         R"(<BACKUP>)"
         R"(<CONTACTS><INCLUDE><FOLDER>C:\System\Data\Contacts\</FOLDER></INCLUDE></CONTACTS>)"
         R"(<CALENDAR><INCLUDE><FOLDER>C:\System\Data\Agenda\</FOLDER></INCLUDE></CALENDAR>)"
         R"(<MESSAGES><INCLUDEATOMIC><FOLDER>C:\System\Mail\</FOLDER></INCLUDEATOMIC></MESSAGES>)"
         R"(<BOOKMARKS><INCLUDE><FILE>C:\System\Data\Bookmarks.db</FILE>)"
         R"(<FILE>C:\System\Data\BookmarkFolders.db</FILE></INCLUDE></BOOKMARKS>)"
         R"(<SETTINGS><INCLUDE><FOLDER>C:\System\Settings\</FOLDER></INCLUDE></SETTINGS>)"
         R"(<FULL><EXCLUDE><FILE>C:\System\backup.xml</FILE></EXCLUDE></FULL>)"
         R"(</BACKUP>)"},
    },
};

struct ListSession {
  explicit ListSession(Phone&) {}

  DWORD awaited_end = 0;
};

void Start(Phone& phone, DWORD request) {
  const bool backup = request == BACKUP_REQUEST_START_BACKUP;
  for (const BackedUpStore* store : BackedUpStore::All()) {
    const StringView file = store->listed_file;
    if (phone.files().Exists(file)) phone.files().Delete(file);  // Of a session that broke off.
    if (backup) phone.files().Put(file, store->Save(phone));
  }
  phone.Store<ListSession>().awaited_end =
      backup ? BACKUP_REQUEST_END_BACKUP : BACKUP_REQUEST_END_RESTORE;
}

void End(Phone& phone, DWORD request) {
  DWORD& awaited = phone.Store<ListSession>().awaited_end;
  if (awaited == 0 || request != awaited) Refuse(QV_ERR_REQUEST_FAILED);
  awaited = 0;
  for (const BackedUpStore* store : BackedUpStore::All()) {
    const StringView file = store->listed_file;
    if (!phone.files().Exists(file)) continue;
    const Bytes image = phone.files().Read(file);
    phone.files().Delete(file);
    if (request == BACKUP_REQUEST_END_RESTORE) store->Load(phone, image);
  }
}

Bytes ServeRequest(Phone& phone, const ChannelRequest& request) {
  if (phone.IsFeaturePhone() || phone.profile().Word("device_type") == VEXU_DEVICE_MAV_SECURE) {
    Refuse(QV_ERR_DEVICE_NOT_SUPPORTED);
  }
  if (request.is_read || !request.in_backup_session || !request.data.empty()) {
    Refuse(QV_ERR_INVALID_PARAMETER);
  }
  const auto lock = phone.Lock();
  const DWORD code = request.attributes;
  const bool starts = code == BACKUP_REQUEST_START_BACKUP || code == BACKUP_REQUEST_START_RESTORE;
  starts ? Start(phone, code) : End(phone, code);
  return {};
}

const RequestChannel kChannel(BACKUP_LIST_MIME_TYPE, ServeRequest);

}  // namespace
}  // namespace qvsim
