/* Copies the photos of a phone folder and its sub-folders into a PC folder.
 *
 *   export_photos <device id> <phone folder, such as \C:\Data\> <existing PC folder> */
#include <qvapi/file_export.h>

#include "c_text.h"

/* Copies each file that the find lists, and answers how many. */
static unsigned FetchAll(IEHANDLE find, const char* pc_folder) {
  unsigned fetched = 0;
  IE_FILE_INFO file = {IE_FILE_INFO_KIND};
  QVRESULT result;
  size_t i;
  while ((result = IEFindFileNext(find, &file)) == QV_OK) {
    /* The record says where the copy goes. */
    for (i = 0; pc_folder[i] && i + 1 < sizeof file.target_folder / sizeof(WCHAR); ++i) {
      file.target_folder[i] = (WCHAR)(unsigned char)pc_folder[i];
    }
    file.target_folder[i] = 0;
    file.local_name[0] = 0;
    Check("IEFetchFile", IEFetchFile(find, &file, IE_FETCH_TO_FOLDER));
    PrintText(file.phone_folder);
    PrintText(file.name);
    fputs(" -> ", stdout);
    PrintText(file.local_name[0] ? file.local_name : file.name);
    putchar('\n');
    ++fetched;
    IEFreeIEFileInfoStructure(find, &file);
  }
  if (result != QV_ERR_NO_MORE_ITEMS) Check("IEFindFileNext", result);
  return fetched;
}

int main(int argc, char** argv) {
  DWORD media = QV_MEDIA_ANY;
  BSTR device_id, phone_folder;
  IEHANDLE session, find = NULL;
  IE_OPTIONS options = {IE_OPTIONS_SIZE};
  unsigned fetched;

  if (argc != 4) {
    fputs("usage: export_photos <device id> <phone folder> <existing PC folder>\n", stderr);
    return EXIT_FAILURE;
  }
  device_id = TextOfArgument(argv[1]);
  phone_folder = TextOfArgument(argv[2]);
  options.flags = IE_OPT_RECURSIVE | IE_OPT_NAME_ENDINGS;
  options.name_endings = QVTEXT(".jpg:.jpeg:.png");

  Check("IEAPI_Initialize", IEAPI_Initialize(IEAPI_VERSION, 0));
  Check("QVOpenIE", QVOpenIE(device_id, &media, QVTEXT("export_photos"), &session, NULL));
  Check("IEFindFileBegin", IEFindFileBegin(session, phone_folder, &options, &find));
  fetched = FetchAll(find, argv[3]);
  IEFindFileEnd(&find);
  QVCloseIE(session);
  IEAPI_Terminate(0);

  SysFreeString(device_id);
  SysFreeString(phone_folder);
  printf("%u photos\n", fetched);
  return EXIT_SUCCESS;
}
