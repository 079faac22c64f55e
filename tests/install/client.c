/* A client built against an installed QVAPI: it links, agrees on the interface's version, and
 * makes, passes and frees texts with the functions that the headers name.
 *   client <backup file> */
#include <qvapi/backup.h>
#include <qvapi/content.h>
#include <qvapi/core.h>
#include <qvapi/file_export.h>
#include <qvapi/folder_sync.h>
#include <qvapi/text.h>
#include <stdio.h>
#include <string.h>

/* An ASCII path as a text of the interface. */
static BSTR TextOf(const char* ascii) {
  size_t i;
  const size_t length = strlen(ascii);
  BSTR text = SysAllocStringLen(NULL, (unsigned int)length);
  if (text == NULL) return NULL;
  for (i = 0; i < length; ++i) text[i] = (WCHAR)ascii[i];
  return text;
}

int main(int argc, char** argv) {
  BSTR path;
  BSTR imei = NULL;
  QVRESULT result;

  if (QVGetAPIVersion() != QVAPI_VERSION) {
    fprintf(stderr, "the library answers version %u\n", (unsigned)QVGetAPIVersion());
    return 1;
  }
  if (argc != 2) {
    fputs("usage: client <backup file>\n", stderr);
    return 2;
  }
  path = TextOf(argv[1]);
  if (path == NULL || SysStringLen(path) != strlen(argv[1])) {
    fputs("SysAllocStringLen failed\n", stderr);
    return 1;
  }
  result = DEGetFileDevIMEI(0, path, &imei);
  SysFreeString(path);
  if (QV_FAILED(result) || imei == NULL || SysStringLen(imei) == 0) {
    fprintf(stderr, "DEGetFileDevIMEI answered 0x%08X\n", (unsigned)result);
    return 1;
  }
  SysFreeString(imei);
  puts("QVAPI is installed");
  return 0;
}
