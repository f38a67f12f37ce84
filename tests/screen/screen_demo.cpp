// Draws the screen furniture on a real terminal for the tmux tests:
//   screen_demo draw        header, key bar and a message box that waits for a key
//   screen_demo keys FILE   writes the code of every key read to FILE, one a
//                           line in hex, until 'q'
#include <stdio.h>
#include <string.h>

#include "platform/term.h"
#include "screen/keys.h"
#include "screen/message.h"

namespace {

const char* const LABELS[SCREEN_KEY_SLOTS] = {" Back ", " Help ", nullptr, nullptr,  " Prog ",
                                              nullptr,  nullptr,  nullptr, " Yes  ", " No   "};

int draw() {
  if (!screen_start()) return 2;
  screen_header(header_window, "ZAN Service", "ZAN TQ RADIO PROGRAMMING (3.0)", "Maintenance",
                "L0-A");
  key_bar_draw(key_bar_window, LABELS);
  message_box(0x0E, "Radio is not responding.", MSG_WAIT, "Check the cable.");
  return screen_end() ? 0 : 3;
}

int keys(const char* path) {
  FILE* out = fopen(path, "w");
  if (out == nullptr) return 2;
  if (!screen_start()) return 2;
  message_box(0x0E, "Key test", MSG_STANDBY, nullptr);
  for (;;) {
    int code = key_read();
    if (code == 'q') break;
    fprintf(out, "%02X\n", code & 0xFF);
    fflush(out);
  }
  fclose(out);
  return screen_end() ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  term_select(TERM_CURSES);
  if (argc >= 2 && strcmp(argv[1], "draw") == 0) return draw();
  if (argc >= 3 && strcmp(argv[1], "keys") == 0) return keys(argv[2]);
  fprintf(stderr, "usage: screen_demo draw | keys FILE\n");
  return 1;
}
