// The running program's directory from /proc/self/exe.
#include "platform/progdir.h"

#include <climits>
#include <cstring>
#include <unistd.h>

int program_directory(char* directory, size_t size) {
  if (size == 0) return 0;
  directory[0] = '\0';
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return 0;
  path[length] = '\0';
  char* slash = strrchr(path, '/');
  if (slash == nullptr) return 0;
  // "/usr/bin/prog" keeps 8 characters, "/usr/bin"; "/prog" keeps 1, since the root directory is
  // its slash.
  size_t keep = slash == path ? 1 : static_cast<size_t>(slash - path);
  // Equality fails too, because the terminator needs one more byte.
  if (keep >= size) return 0;
  memcpy(directory, path, keep);
  directory[keep] = '\0';
  return 1;
}
