// Prints the names and numbers of a phone's contacts.
//
//   list_contacts <device id>
#include <qvapi/content.h>

#include "console.h"

namespace {

void PrintField(const char* separator, const CA_FIELD_DATA& field) {
  if (field.value.text) std::printf("%s%s", separator, Printable(field.value.text).c_str());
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

void PrintFolder(CAHANDLE connection, CAOPERATIONHANDLE operation, DWORD folder_id) {
  CA_ID_LIST list = {CA_ID_LIST_SIZE};
  Check("CAGetIDList", CAGetIDList(connection, folder_id, CA_LIST_DEFAULT, &list));
  for (DWORD i = 0; i < list.count; ++i) {
    CA_DATA_CONTACT contact = {CA_DATA_CONTACT_SIZE};
    Check("CAReadItem", CAReadItem(operation, &list.entries[i], CA_READ_DEFAULT,
                                   CA_DATA_FORMAT_RECORD, &contact));
    PrintContact(contact);
    CAFreeItemData(connection, CA_DATA_FORMAT_RECORD, &contact);
  }
  CAFreeIdListStructure(&list);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: list_contacts <device id>\n", stderr);
    return EXIT_FAILURE;
  }

  DWORD media = QV_MEDIA_ANY;
  CAHANDLE connection;
  CAOPERATIONHANDLE operation;
  Check("CAAPI_Initialize", CAAPI_Initialize(CAAPI_VERSION, 0));
  Check("QVOpenCA",
        QVOpenCA(FromArgument(argv[1]).c_str(), &media, CA_CONTENT_CONTACTS, &connection));
  Check("CABeginOperation", CABeginOperation(connection, 0, &operation));

  // A phone with a SIM card has a sub-folder for each memory, and its root repeats the first.
  CA_FOLDER_INFO root = {CA_FOLDER_INFO_SIZE};
  Check("CAGetFolderInfo", CAGetFolderInfo(connection, &root));
  if (root.subfolder_count == 0) PrintFolder(connection, operation, root.folder_id);
  for (DWORD i = 0; i < root.subfolder_count; ++i) {
    PrintFolder(connection, operation, root.subfolders[i].folder_id);
  }
  CAFreeFolderInfoStructure(&root);

  CAEndOperation(operation);
  QVCloseCA(connection);
  CAAPI_Terminate(0);
}
