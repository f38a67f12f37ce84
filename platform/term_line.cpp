// The line backend: message boxes as lines on standard error, keys from
// standard input.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/cleanup.h"
#include "platform/term.h"
#include "platform/term_backend.h"
#include "platform/tty.h"

namespace {

int ended_reads = 0;
bool input_ended = false;

// A key from a terminal is taken as it is pressed, without Enter and without
// echo, as a key read is everywhere else; the terminal's settings come back
// after the key, and on every way out while one is awaited.
unsigned char key_saved[TTY_SAVED_SIZE];
volatile sig_atomic_t key_raw = 0;
int key_cleanup = 0;

void restore_keys(void*) {
  if (!key_raw) return;
  tty_restore(STDIN_FILENO, key_saved);
  key_raw = 0;
}

// One byte of standard input: from a terminal, the next key pressed.
ssize_t read_key_byte(unsigned char* c) {
  bool raw = false;
  if (isatty(STDIN_FILENO) && tty_save(STDIN_FILENO, key_saved)) {
    if (key_cleanup == 0) key_cleanup = cleanup_add(restore_keys, nullptr);
    key_raw = 1;
    raw = tty_keys_at_once(STDIN_FILENO, key_saved);
    if (!raw) key_raw = 0;
  }
  const ssize_t got = read(STDIN_FILENO, c, 1);
  if (raw) restore_keys(nullptr);
  return got;
}

// Appends text to out (size bytes) without its leading and trailing blanks,
// separated from what is there by two blanks; control characters become '?'.
void append_piece(char* out, size_t size, const char* text) {
  if (text == nullptr) return;
  while (*text == ' ') text++;
  size_t length = strlen(text);
  while (length > 0 && text[length - 1] == ' ') length--;
  if (length == 0) return;
  size_t used = strlen(out);
  if (used > 0) {
    for (int i = 0; i < 2 && used + 1 < size; i++) out[used++] = ' ';
  }
  for (size_t i = 0; i < length && used + 1 < size; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    out[used++] = (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  }
  out[used] = 0;
}

}  // namespace

int line_read_key(void) {
  if (!input_ended) {
    for (;;) {
      unsigned char c;
      ssize_t got = read_key_byte(&c);
      if (got == 1) {
        if (c == '\n') return 0x0D;
        if (c == 0) continue;
        return c;
      }
      if (got < 0 && errno == EINTR) continue;
      input_ended = true;
      break;
    }
  }
  return term_ended_key(ended_reads++);
}

namespace {

// A progress line on a terminal that has not ended yet.
bool progress_open = false;
// On anything else, the tenth last shown (-1 none) and of which status.
int progress_tenth = -1;
const char* progress_status = nullptr;

}  // namespace

void line_progress_end(void) {
  if (!progress_open) return;
  fputc('\n', stderr);
  fflush(stderr);
  progress_open = false;
}

int line_progress(const char* status, int percent) {
  char line[256] = "";
  append_piece(line, sizeof line, status);
  if (isatty(STDERR_FILENO)) {
    fprintf(stderr, "\r%s  %3d%%", line, percent);
    progress_open = true;
    if (percent >= 100) line_progress_end();
    fflush(stderr);
    return 1;
  }
  // A log or a pipe gets a line at each tenth: a few lines, not hundreds.
  const int tenth = percent / 10;
  if (status != progress_status || tenth < progress_tenth) progress_tenth = -1;
  progress_status = status;
  if (tenth == progress_tenth) return 1;
  progress_tenth = tenth;
  fprintf(stderr, "%s  %3d%%\n", line, tenth * 10);
  fflush(stderr);
  return 1;
}

int line_message(const char* line1, const char* line2, const char* prompt) {
  line_progress_end();
  char line[512] = "";
  append_piece(line, sizeof line, line1);
  append_piece(line, sizeof line, line2);
  append_piece(line, sizeof line, prompt);
  fprintf(stderr, "%s\n", line);
  fflush(stderr);
  return 1;
}
