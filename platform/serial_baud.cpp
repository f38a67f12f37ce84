// Line speeds that have no standard speed code, through the kernel's own
// settings ioctl (this file cannot include the C library's terminal header,
// whose definitions clash with the kernel's).
#include "platform/serial_baud.h"

#include "platform/clock.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

int serial_set_baud_any(int fd, int baud) {
  struct termios2 settings {};
  if (ioctl(fd, TCGETS2, &settings) != 0) return 0;
  settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  settings.c_ospeed = static_cast<speed_t>(baud);
  settings.c_ispeed = static_cast<speed_t>(baud);
  if (ioctl(fd, TCSETS2, &settings) != 0) return 0;
  return serial_get_baud(fd);
}

int serial_get_baud(int fd) {
  struct termios2 settings {};
  if (ioctl(fd, TCGETS2, &settings) != 0) return 0;
  return static_cast<int>(settings.c_ospeed);
}

int serial_hold_break(int fd, int milliseconds) {
  if (ioctl(fd, TIOCSBRK) != 0) return 0;
  clock_sleep_ms(milliseconds);
  return ioctl(fd, TIOCCBRK) == 0;
}
