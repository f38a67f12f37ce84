// Terminal settings through termios.
#include "platform/tty.h"

#include <cstring>
#include <termios.h>

// Moves termios settings between the system and a plain byte block, and applies changed copies of
// them to a descriptor. tty_restore and tty_keys_at_once read the block that tty_save fills, so a
// successful save comes first. The assertion stops the build where termios would not fit.
static_assert(sizeof(termios) <= TTY_SAVED_SIZE);

namespace {

termios settings_of(const unsigned char* saved) {
  termios settings{};
  std::memcpy(&settings, saved, sizeof settings);
  return settings;
}

}  // namespace

int tty_save(int fd, unsigned char* saved) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return 0;
  std::memset(saved, 0, TTY_SAVED_SIZE);
  std::memcpy(saved, &settings, sizeof settings);
  return 1;
}

int tty_restore(int fd, const unsigned char* saved) {
  const termios settings = settings_of(saved);
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

int tty_keys_at_once(int fd, const unsigned char* saved) {
  termios keys = settings_of(saved);
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // With VTIME 0, a blocking read waits without a time limit and returns once one byte is there.
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &keys) == 0;
}

int tty_make_raw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return 0;
  cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&settings, B9600);
  cfsetospeed(&settings, B9600);
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

int tty_hold_output(int fd, int hold) { return tcflow(fd, hold ? TCOOFF : TCOON) == 0; }
