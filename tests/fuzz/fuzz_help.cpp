// Any help file pages in the viewer without leaving its windows or its line
// table, whatever keys the user presses. The first bytes of the input are the
// keys; the rest is the file.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/term.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "screen/message.h"

namespace {

// Paging keys as the terminal sends them; the used-up list ends the viewer.
const int paging_keys[] = {
    TERM_SCAN + 0x51, TERM_SCAN + 0x49, TERM_SCAN + 0x48, TERM_SCAN + 0x50,
    TERM_SCAN + 0x47, TERM_SCAN + 0x4F, 'x',              0x0D,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static char directory[64];
  static char path[128];
  if (!directory[0]) {
    std::snprintf(directory, sizeof directory, "/tmp/tq-fuzz-help-%d", (int)getpid());
    std::snprintf(path, sizeof path, "%s/fuzz.hlp", directory);
    if (mkdir(directory, 0700) != 0 && errno != EEXIST) std::abort();
    term_select(TERM_HEADLESS);
    if (help_set_directory(directory) != 1) std::abort();
  }
  if (size < 1) return 0;
  size_t key_count = data[0] % 16;
  if (key_count + 1 > size) key_count = size - 1;
  int keys[16];
  for (size_t i = 0; i < key_count; ++i) keys[i] = paging_keys[data[1 + i] % 8];
  const uint8_t* text = data + 1 + key_count;
  size_t length = size - 1 - key_count;

  FILE* f = std::fopen(path, "wb");
  if (!f) std::abort();
  if (length) std::fwrite(text, 1, length, f);
  std::fclose(f);

  term_headless_reset();
  key_table_reset();
  if (screen_start() != 1) std::abort();
  term_headless_feed(keys, static_cast<int>(key_count));
  help_show(nullptr, "fuzz.hlp", (data[0] & 0x10) ? KEY_F9 : KEY_SHIFT_F9);
  screen_end();
  return 0;
}
