/* What the C examples share: texts between the command line and the library. */
#ifndef EXAMPLES_C_TEXT_H_
#define EXAMPLES_C_TEXT_H_

#include <qvapi/results.h>
#include <qvapi/text.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* An argument as a text of the interface, freed with SysFreeString. The examples take ASCII. */
static inline BSTR TextOfArgument(const char* argument) {
  const size_t length = strlen(argument);
  BSTR text = SysAllocStringLen(NULL, (unsigned int)length);
  size_t i;
  if (text == NULL) exit(EXIT_FAILURE);
  for (i = 0; i < length; ++i) text[i] = (WCHAR)(unsigned char)argument[i];
  return text;
}

/* A text of the interface for the terminal, with '?' for what ASCII lacks. */
static inline void PrintText(const WCHAR* text) {
  for (; text && *text; ++text) putchar(*text < 0x80 ? (char)*text : '?');
}

/* Ends the program when a call has failed. */
static inline void Check(const char* what, QVRESULT result) {
  if (QV_SUCCEEDED(result)) return;
  fprintf(stderr, "%s failed with 0x%08X\n", what, (unsigned)result);
  exit(EXIT_FAILURE);
}

#endif /* EXAMPLES_C_TEXT_H_ */
