// Any help file pages in the viewer without leaving its windows or its line
// table, whatever keys the user presses. The first bytes of the input are the
// keys; the rest is the file, loaded in memory as the viewer loads a file.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/term_headless.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "screen/message.h"

namespace {

// Paging keys as the terminal sends them; the used-up list ends the viewer.
const int paging_keys[] = {
    TERM_SCAN + 0x51,
    TERM_SCAN + 0x49,
    TERM_SCAN + 0x48,
    TERM_SCAN + 0x50,
    TERM_SCAN + 0x47,
    TERM_SCAN + 0x4F,
    'x',
    0x0D,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    term_select(TERM_HEADLESS);
    started = true;
  }
  if (size < 1) return 0;
  size_t key_count = data[0] % 16;
  if (key_count + 1 > size) key_count = size - 1;
  int keys[16];
  for (size_t i = 0; i < key_count; ++i) keys[i] = paging_keys[data[1 + i] % 8];
  const uint8_t* text = data + 1 + key_count;
  long length = static_cast<long>(size - 1 - key_count);
  if (length >= HELP_FILE_LIMIT) return 0;  // the viewer never loads a larger file

  // The file's bytes as the loader leaves them, in memory.
  static char buffer[HELP_FILE_LIMIT + HELP_BUFFER_SLACK];
  std::memset(buffer, 0, static_cast<size_t>(length + HELP_BUFFER_SLACK));
  std::memcpy(buffer, text, static_cast<size_t>(length));
  length = help_text_of_file(buffer, length);

  // One screen for every input: the viewer gives back the screen as it
  // found it, which the next input relies on.
  static bool screen = false;
  if (!screen) {
    term_headless_reset();
    if (screen_start() != 1) std::abort();
    screen = true;
  }
  key_table_reset();
  term_headless_feed(keys, static_cast<int>(key_count));
  help_show_loaded(nullptr, buffer, length, (data[0] & 0x10) ? KC_F9 : KC_SHIFT_F9);
  return 0;
}
