/* A stand-in for a year folder where no document can be put in place (a full disk): preloaded
   into a report program, it fails every rename whose target is a PDF or a workbook, as the
   system would with ENOSPC. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

static int is_document(const char* path) {
  size_t n = path ? strlen(path) : 0;
  return (n >= 4 && strcasecmp(path + n - 4, ".pdf") == 0) ||
         (n >= 5 && strcasecmp(path + n - 5, ".xlsx") == 0);
}

int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (is_document(to)) {
    errno = ENOSPC;
    return -1;
  }
  if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  return real(from, to);
}
