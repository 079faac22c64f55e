// The messages that steer a message store kept as files.
#include "simulator/core/messages/file_messages.h"
#include "platform/owners.h"
#include "simulator/ruqapi/message.h"

namespace qvsim {
namespace {

FileMessageStore& StoreOf(Phone& phone) {
  FileMessageStore& store = FileMessagesOf(phone);
  if (!store.Serves()) Refuse(RUQ_FT_STATUS_NOT_SUPPORTED);
  return store;
}

// A name as the request gives it: its length must be the one that the text has.
StringView NameOf(const RUQ_FT_FOLDER& request) {
  const StringView name = RequiredText(request.name);
  if (name.size() != request.name_length) Refuse(RUQ_FT_STATUS_BAD_REQUEST);
  return name;
}

Arguments DescribeNothing(const RUQ_FT_FOLDER_LIST&) { return {}; }

void ListFolders(Phone& phone, RUQ_FT_FOLDER_LIST& request) {
  std::vector<RUQ_FT_FOLDER_ENTRY> entries;
  for (const auto& [code, name] : StoreOf(phone).Folders()) {
    entries.push_back({.code = code, .name = qvapi::Bstr(name).release()});
  }
  request.folder_count = static_cast<BYTE>(entries.size());
  request.folders = LendArray(entries);
}

void FreeFolders(RUQ_FT_FOLDER_LIST& answer) {
  TakeBackArray(answer.folders, answer.folder_count,
                [](RUQ_FT_FOLDER_ENTRY& entry) { SysFreeString(entry.name); });
}

Arguments DescribeFormat(const RUQ_FT_FORMAT_QUERY& request) { return {{"kind", request.kind}}; }

void TellFormat(Phone& phone, RUQ_FT_FORMAT_QUERY& request) {
  StoreOf(phone);
  if (request.kind != RUQ_FT_FORMAT_MESSAGES || request.info) Refuse(RUQ_FT_STATUS_BAD_REQUEST);
  const auto value = static_cast<WORD>(phone.profile().Word("messages.format", 1));
  request.info = LendArray(std::vector{RUQ_FT_FORMAT_INFO{sizeof(RUQ_FT_FORMAT_INFO), value}});
}

void FreeFormat(RUQ_FT_FORMAT_QUERY& answer) {
  BYTE count = 1;
  TakeBackArray(answer.info, count);
}

Arguments DescribeFolder(const RUQ_FT_FOLDER& request) {
  return {{"code", request.code},
          {"name", String(ViewOf(request.name))},
          {"name_length", request.name_length}};
}

void CreateFolder(Phone& phone, RUQ_FT_FOLDER& request) {
  request.code = StoreOf(phone).CreateFolder(NameOf(request));
}

void RenameFolder(Phone& phone, RUQ_FT_FOLDER& request) {
  StoreOf(phone).RenameFolder(request.code, NameOf(request));
}

Arguments DescribeDeletion(const RUQ_FT_FOLDER_DELETION& request) {
  return {{"code", request.code}};
}

void DeleteFolder(Phone& phone, RUQ_FT_FOLDER_DELETION& request) {
  StoreOf(phone).DeleteFolder(request.code);
}

Arguments DescribeImport(const RUQ_FT_IMPORT&) { return {}; }

void Import(Phone& phone, RUQ_FT_IMPORT&) { StoreOf(phone).Import(); }

Arguments DescribeMessage(const RUQ_FT_MESSAGE& request) {
  return {{"message_id", request.message_id}};
}

void DeleteMessage(Phone& phone, RUQ_FT_MESSAGE& request) {
  StoreOf(phone).DeleteMessage(request.message_id);
}

Arguments DescribeStatus(const RUQ_FT_MESSAGE_STATUS& request) {
  return {{"message_id", request.message_id}, {"status", request.status}};
}

void SetStatus(Phone& phone, RUQ_FT_MESSAGE_STATUS& request) {
  if (request.status != RUQ_FT_MESSAGE_READ) Refuse(RUQ_FT_STATUS_BAD_REQUEST);
  StoreOf(phone).MarkRead(request.message_id);
}

Arguments DescribeReference(const RUQ_FT_REFERENCE&) { return {}; }

void GiveReference(Phone& phone, RUQ_FT_REFERENCE& request) {
  request.reference = StoreOf(phone).NextReference();
}

const Message kMessages[] = {
    {QVSIM_MESSAGE(RUQ_MSG_FT_LIST_FOLDERS), DescribeNothing, ListFolders, FreeFolders},
    {QVSIM_MESSAGE(RUQ_MSG_FT_GET_FORMAT_INFO), DescribeFormat, TellFormat, FreeFormat},
    {QVSIM_MESSAGE(RUQ_MSG_FT_CREATE_FOLDER), DescribeFolder, CreateFolder},
    {QVSIM_MESSAGE(RUQ_MSG_FT_DELETE_FOLDER), DescribeDeletion, DeleteFolder},
    {QVSIM_MESSAGE(RUQ_MSG_FT_RENAME_FOLDER), DescribeFolder, RenameFolder},
    {QVSIM_MESSAGE(RUQ_MSG_FT_IMPORT_EXCHANGE), DescribeImport, Import},
    {QVSIM_MESSAGE(RUQ_MSG_FT_DELETE_MESSAGE), DescribeMessage, DeleteMessage},
    {QVSIM_MESSAGE(RUQ_MSG_FT_SET_MESSAGE_STATUS), DescribeStatus, SetStatus},
    {QVSIM_MESSAGE(RUQ_MSG_FT_GET_REFERENCE), DescribeReference, GiveReference},
};

}  // namespace
}  // namespace qvsim
