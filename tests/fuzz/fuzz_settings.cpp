// Any settings file, of any length, is read within its 7 bytes and gives a
// port number the driver accepts. The bytes are parsed in memory, as the
// file reader parses what it read.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SettingsRecord record;
  std::memset(&record, 0, sizeof record);
  if (settings_parse(data, size, &record)) {
    RunSettings run;
    settings_apply(record, &run);
    if (run.com_port < 1 || run.com_port > 4) std::abort();
    MaintSettings maint;
    std::memset(&maint, 0, sizeof maint);
    settings_apply_maint(record, &maint);
    if (std::memchr(maint.signature, 0, sizeof maint.signature) == nullptr) std::abort();
  } else if (size >= SETTINGS_RECORD_SIZE) {
    std::abort();  // a record of 7 bytes or more is always read
  }
  return 0;
}
