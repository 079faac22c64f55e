/* A client built against an installed QVAPI: it links and agrees on the interface's version. */
#include <qvapi/backup.h>
#include <qvapi/content.h>
#include <qvapi/core.h>
#include <qvapi/file_export.h>
#include <qvapi/folder_sync.h>
#include <stdio.h>

int main(void) {
  if (QVGetAPIVersion() != QVAPI_VERSION) {
    fprintf(stderr, "the library answers version %u\n", (unsigned)QVGetAPIVersion());
    return 1;
  }
  puts("QVAPI is installed");
  return 0;
}
