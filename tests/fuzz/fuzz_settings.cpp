// Any settings file, of any length, is read within its 7 bytes and gives a
// port number the driver accepts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "data/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static char directory[64];
  static char path[128];
  if (!directory[0]) {
    std::snprintf(directory, sizeof directory, "/tmp/tq-fuzz-settings-%d", (int)getpid());
    std::snprintf(path, sizeof path, "%s/%s", directory, SETTINGS_FILE_NAME);
    if (mkdir(directory, 0700) != 0 && errno != EEXIST) std::abort();
  }
  FILE* f = std::fopen(path, "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  settings_load(directory);
  if (com_port < 1 || com_port > 4) std::abort();
  MaintSettings maint;
  std::memset(&maint, 0, sizeof maint);
  settings_load_maint(directory, &maint);
  if (std::memchr(maint.signature, 0, sizeof maint.signature) == nullptr) std::abort();
  return 0;
}
