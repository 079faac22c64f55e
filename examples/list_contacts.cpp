// list_contacts <device id>: prints the names and numbers of a phone's contacts.
#include <qvapi/content.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void PrintUtf8(const WCHAR* text) {
  for (; *text; ++text) {
    char32_t code = *text;
    if (code >> 10 == 0xD800 >> 10 && text[1] >> 10 == 0xDC00 >> 10) {
      code = 0x10000 + ((code & 0x3FF) << 10 | (*++text & 0x3FF));
    }
    int following = (code >= 0x80) + (code >= 0x800) + (code >= 0x10000);
    std::putchar("\x00\xC0\xE0\xF0"[following] | code >> 6 * following);
    while (following-- > 0) std::putchar(0x80 | (code >> 6 * following & 0x3F));
  }
}

void PrintField(const char* separator, const CA_FIELD_DATA& field) {
  if (!field.value.text) return;
  std::fputs(separator, stdout);
  PrintUtf8(field.value.text);
}

void PrintContact(const CA_DATA_CONTACT& contact) {
  std::putchar('*');
  for (int i = 0; i < contact.general.count; ++i) {
    const CA_FIELD_DATA& field = contact.general.fields[i];
    if (field.sub_type <= CA_FIELD_SUB_TYPE_LN) PrintField(" ", field);  // The parts of the name.
  }
  for (int i = 0; i < contact.numbers.count; ++i) PrintField(", ", contact.numbers.fields[i]);
  std::putchar('\n');
}

QVRESULT PrintFolder(CAHANDLE connection, CAOPERATIONHANDLE operation, DWORD folder_id) {
  CA_ID_LIST list = {CA_ID_LIST_SIZE};
  QVRESULT result = CAGetIDList(connection, folder_id, CA_LIST_DEFAULT, &list);
  for (DWORD i = 0; i < list.count && QV_SUCCEEDED(result); ++i) {
    CA_DATA_CONTACT contact = {CA_DATA_CONTACT_SIZE};
    result =
        CAReadItem(operation, &list.entries[i], CA_READ_DEFAULT, CA_DATA_FORMAT_RECORD, &contact);
    if (QV_SUCCEEDED(result)) PrintContact(contact);
    CAFreeItemData(connection, CA_DATA_FORMAT_RECORD, &contact);
  }
  CAFreeIdListStructure(&list);
  return result;
}

// A phone with a SIM card has a sub-folder for each memory, and its root repeats the first.
QVRESULT PrintFolders(CAHANDLE connection, CAOPERATIONHANDLE operation) {
  CA_FOLDER_INFO root = {CA_FOLDER_INFO_SIZE};
  QVRESULT result = CAGetFolderInfo(connection, &root);
  if (QV_SUCCEEDED(result) && root.subfolder_count == 0) {
    result = PrintFolder(connection, operation, root.folder_id);
  }
  for (DWORD i = 0; i < root.subfolder_count && QV_SUCCEEDED(result); ++i) {
    result = PrintFolder(connection, operation, root.subfolders[i].folder_id);
  }
  CAFreeFolderInfoStructure(&root);
  return result;
}

QVRESULT PrintContacts(const WCHAR* device_id) {
  DWORD media = QV_MEDIA_ANY;
  CAHANDLE connection = nullptr;
  QVRESULT result = QVOpenCA(device_id, &media, CA_CONTENT_CONTACTS, &connection);
  if (QV_FAILED(result)) return result;

  CAOPERATIONHANDLE operation = nullptr;
  result = CABeginOperation(connection, 0, &operation);
  if (QV_SUCCEEDED(result)) {
    result = PrintFolders(connection, operation);
    CAEndOperation(operation);
  }
  QVCloseCA(connection);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: list_contacts <device id>\n", stderr);
    return 2;
  }
  const std::basic_string<WCHAR> device_id(argv[1], argv[1] + std::strlen(argv[1]));

  QVRESULT result = CAAPI_Initialize(CAAPI_VERSION, 0);
  if (QV_SUCCEEDED(result)) {
    result = PrintContacts(device_id.c_str());
    CAAPI_Terminate(0);
  }
  if (QV_SUCCEEDED(result)) return 0;
  std::fprintf(stderr, "list_contacts: error 0x%08X\n", static_cast<unsigned>(result));
  return 1;
}
