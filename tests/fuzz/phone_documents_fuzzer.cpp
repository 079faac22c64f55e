// Takes its input as a document that a smartphone hands over for its own backup: the reply of a
// secure backup's task, read as each task's results are (the phone's details, its data owners,
// their states, sizes and public files, in one run, as a backup asks them), or the backup list,
// read for every content. A reader must refuse what does not parse, never overrun.
#include "backup/handlers/mav_list/backup_list.h"
#include "backup/handlers/mav_secure/documents.h"
#include "backup/handlers/mav_secure/drives.h"
#include "frame/exports/error.h"
#include "tests/fuzz/fuzz_input.h"

using namespace qvapi;

namespace {

constexpr StringView kOwnersPath = QVTEXT("DataOwners/SID");

// Reads the reply as the result of `task`, so one fuzzed text can stand for the answer to each
// task in turn. The nodes found at `path` are returned.
XmlNodeList Results(StringView task, const TaskState& reply, StringView path,
                    ReplyText text = ReplyText::kPlain) {
  return ResultsOf(TaskElement(task), reply, path, QV_ERR_BAD_FILE_FORMAT, text);
}

// Plays one reply through the stages of a backup. The owners listed by the second stage are the
// ones that the status and size stages look up, so the order matters. Each stage has its own
// Guard: when one refuses the reply, the later ones still run on what was gathered until then.
void ReadOwnerReplies(std::span<const uint8_t> bytes) {
  TaskState reply{.status = DUBREX_STATUS_DONE};
  reply.text = Bstr(ByteText(bytes));
  Guard([&] {
    for (const XmlNode& found :
         Results(QVTEXT("UpdateDeviceInfo"), reply, QVTEXT("DeviceInfo/MaxObjectSize"))) {
      static_cast<void>(NumberIn(found));
    }
  });
  OwnerMap owners;
  Drives drives;
  Guard([&] {
    for (const XmlNode& sid :
         Results(QVTEXT("ListDataOwners"), reply, kOwnersPath, ReplyText::kUtf8)) {
      CSPDataOwner owner = ParseDataOwner(sid);
      // The drives must be read before FileOwner, which is given the owner by move.
      for (const String& drive : owner.drives) drives.AddActiveDrive(drive);
      FileOwner(owners, std::move(owner), {QVTEXT("C"), QVTEXT("E")});
    }
  });
  // An owner is looked up by its UID together with its type. The callers test the result for null,
  // because a reply may give a state or size for an owner that was not listed.
  const auto owner_of = [&](const XmlNode& sid) {
    return FindOwner(owners, ChildText(sid, QVTEXT("UID")),
                     LeadingInteger(ChildText(sid, QVTEXT("Type"))));
  };
  Guard([&] {
    for (const XmlNode& sid : Results(QVTEXT("GetDataOwnerStatus"), reply, kOwnersPath)) {
      if (CSPDataOwner* owner = owner_of(sid)) {
        owner->status =
            static_cast<DWORD>(LeadingInteger(ChildText(sid, QVTEXT("DataOwnerStatus"))));
      }
    }
    for (const XmlNode& sid : Results(QVTEXT("GetDataSize"), reply, kOwnersPath)) {
      if (CSPDataOwner* owner = owner_of(sid)) {
        // Every child is parsed as a number, and the last one stays as the size.
        for (const XmlNode& child : sid.children()) owner->size = NumberIn(child);
      }
    }
  });
  Guard([&] {
    for (const XmlNode& file :
         Results(QVTEXT("ListPublicFiles"), reply, QVTEXT("Files/File"), ReplyText::kUtf8)) {
      static_cast<void>(ChildText(file, QVTEXT("Name")));
      static_cast<void>(LeadingInteger(ChildText(file, QVTEXT("Size"))));
    }
  });
  // No Guard surrounds this walk, so an exception thrown here leaves the fuzz target instead of
  // counting as a refusal.
  for (auto& [uid, chain] : owners) {
    for (const CSPDataOwner& owner : chain) {
      for (int type = 1; type <= kHighestType; ++type) static_cast<void>(owner.FitsPass(type));
      static_cast<void>(drives.ActiveAmong(owner.drives));
    }
  }
}

void ReadBackupList(std::span<const uint8_t> bytes) {
  CDEContentFileWrapper list;
  if (Failed(list.LoadDocument(bytes))) return;
  for (const WCHAR* element :
       {QVTEXT("/BACKUP/CONTACTS"), QVTEXT("/BACKUP/CALENDAR"), QVTEXT("/BACKUP/MESSAGES"),
        QVTEXT("/BACKUP/BOOKMARKS"), QVTEXT("/BACKUP/SETTINGS"), QVTEXT("/BACKUP/FULL"),
        QVTEXT("/BACKUP/USER_DATA")}) {
    // The Guard sits inside the loop, so a content whose lists are refused does not keep the next
    // ones from being read.
    Guard([&] {
      const ContentLists lists = list.ReadContentLists(element);
      for (const PathList* paths : {&lists.include, &lists.atomic}) {
        for (const String& path : paths->files) static_cast<void>(lists.IsExcluded(path));
        for (const String& path : paths->folders) static_cast<void>(lists.IsExcluded(path));
      }
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ChosenInput input(data, size, 2);
  // The chosen reader decides how the bytes are taken: 0 as a task's reply, 1 as a backup list.
  input.reader == 0 ? ReadOwnerReplies(input.bytes) : ReadBackupList(input.bytes);
  return 0;
}
