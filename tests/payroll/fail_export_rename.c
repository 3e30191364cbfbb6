/* A stand-in for a data folder where an export cannot be put in place (a full disk, a
   share that refuses the rename): preloaded into a page program, it fails every rename
   or link whose target is an export file (*.RDY), as the system would with ENOSPC. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

static int is_export(const char* path) {
  size_t n = path ? strlen(path) : 0;
  return n >= 4 && strcasecmp(path + n - 4, ".RDY") == 0;
}

int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (is_export(to)) {
    errno = ENOSPC;
    return -1;
  }
  if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  return real(from, to);
}

int renameat2(int fromdir, const char* from, int todir, const char* to, unsigned flags) {
  static int (*real)(int, const char*, int, const char*, unsigned);
  if (is_export(to)) {
    errno = ENOSPC;
    return -1;
  }
  if (!real) real = (int (*)(int, const char*, int, const char*, unsigned))dlsym(RTLD_NEXT, "renameat2");
  return real(fromdir, from, todir, to, flags);
}

int link(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (is_export(to)) {
    errno = ENOSPC;
    return -1;
  }
  if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "link");
  return real(from, to);
}
