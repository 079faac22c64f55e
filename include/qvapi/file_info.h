/* A phone file as the connectivity library describes it. File filters receive this record. */
#ifndef QVAPI_FILE_INFO_H_
#define QVAPI_FILE_INFO_H_

#include <qvapi/types.h>

/* Attribute bits of phone files and folders: what the phone permits. */
#define VEXU_ATTRIBUTE_READ 0x100u
#define VEXU_ATTRIBUTE_WRITE 0x200u
#define VEXU_ATTRIBUTE_DELETE 0x400u
#define VEXU_ATTRIBUTES_DEFAULT (VEXU_ATTRIBUTE_READ | VEXU_ATTRIBUTE_WRITE | VEXU_ATTRIBUTE_DELETE)

typedef struct VEXUAPI_FILE_INFO {
  BSTR name;
  DWORD attributes;
  FILETIME modified; /* UTC, in whole seconds. */
  DWORD size;
  BSTR mime_type; /* Null when the file has none. */
} VEXUAPI_FILE_INFO;

#endif /* QVAPI_FILE_INFO_H_ */
