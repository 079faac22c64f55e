/* Writes a new contact onto a phone, and tells what became of it.
 *
 *   write_contact <device id> <first name> <last name> <mobile number> */
#include <qvapi/content.h>

#include "c_text.h"

/* Contacts go into the first memory of a phone with a SIM card, else into the root. */
static DWORD ContactsFolder(CAHANDLE connection) {
  CA_FOLDER_INFO root = {CA_FOLDER_INFO_SIZE};
  DWORD folder_id;
  Check("CAGetFolderInfo", CAGetFolderInfo(connection, &root));
  folder_id = root.subfolder_count == 0 ? root.folder_id : root.subfolders[0].folder_id;
  CAFreeFolderInfoStructure(&root);
  return folder_id;
}

int main(int argc, char** argv) {
  DWORD media = QV_MEDIA_ANY;
  BSTR device_id;
  CAHANDLE connection;
  CAOPERATIONHANDLE operation;
  CA_FIELD_DATA names[2] = {{CA_FIELD_DATA_SIZE}, {CA_FIELD_DATA_SIZE}};
  CA_FIELD_DATA number = {CA_FIELD_DATA_SIZE};
  CA_DATA_CONTACT contact = {CA_DATA_CONTACT_SIZE};
  CA_ID_LIST_ENTRY item = {CA_ID_LIST_ENTRY_SIZE};
  CA_COMMIT_OPTIONS results = {CA_COMMIT_OPTIONS_SIZE};
  QVRESULT outcome;
  int i;

  if (argc != 5) {
    fputs("usage: write_contact <device id> <first name> <last name> <mobile number>\n", stderr);
    return EXIT_FAILURE;
  }
  names[0].type = names[1].type = CA_FIELD_TYPE_CONTACT_GENERAL;
  names[0].sub_type = CA_FIELD_SUB_TYPE_FN;
  names[0].value.text = TextOfArgument(argv[2]);
  names[1].sub_type = CA_FIELD_SUB_TYPE_LN;
  names[1].value.text = TextOfArgument(argv[3]);
  number.type = CA_FIELD_TYPE_CONTACT_NUMBER;
  number.sub_type = CA_FIELD_SUB_TYPE_MOBILE;
  number.value.text = TextOfArgument(argv[4]);
  contact.general.count = 2;
  contact.general.fields = names;
  contact.numbers.count = 1;
  contact.numbers.fields = &number;

  device_id = TextOfArgument(argv[1]);
  Check("CAAPI_Initialize", CAAPI_Initialize(CAAPI_VERSION, 0));
  Check("QVOpenCA", QVOpenCA(device_id, &media, CA_CONTENT_CONTACTS, &connection));
  item.folder_id = ContactsFolder(connection);

  /* The write is buffered, and made by the commit; the results tell how each write went. */
  Check("CABeginOperation", CABeginOperation(connection, 0, &operation));
  Check("CAWriteItem",
        CAWriteItem(operation, &item, CA_WRITE_DEFAULT, CA_DATA_FORMAT_RECORD, &contact));
  Check("CACommitOperations", CACommitOperations(operation, &results));
  outcome = results.count == 1 ? results.entries[0].result : QV_ERR_FAILED;
  if (QV_SUCCEEDED(outcome)) {
    fputs("Wrote the contact", stdout);
    for (i = 0; i < 8 && results.entries[0].id; ++i) printf(" %02X", results.entries[0].id->uid[i]);
    putchar('\n');
  }
  CAFreeIdListStructure(&results);
  CAEndOperation(operation);
  QVCloseCA(connection);
  CAAPI_Terminate(0);

  SysFreeString(device_id);
  SysFreeString(names[0].value.text);
  SysFreeString(names[1].value.text);
  SysFreeString(number.value.text);
  Check("the contact's write", outcome);
  return EXIT_SUCCESS;
}
