// Serial devices through termios.
#include "platform/serial.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/serial_baud.h"
#include "platform/tty.h"

namespace {

// The latency timer as serial_open left it, after the terminal settings in
// the saved block.
struct LatencySaved {
  int fd_plus_one;   // the timer's sysfs file, kept open to put the value back; 0 none
  int slow_ms;       // the timer when it was long and could not be changed, else 0
  char old_text[8];  // the value to put back, "16\n"
};
static_assert(SERIAL_SAVED_SIZE >= TTY_SAVED_SIZE + static_cast<int>(sizeof(LatencySaved)));

LatencySaved* latency_of(unsigned char* saved) {
  return reinterpret_cast<LatencySaved*>(saved + TTY_SAVED_SIZE);
}

char sys_root[256];

constexpr int LATENCY_SHORT_MS = 1;

// Reads the timer beside the tty's device and shortens it when it may.
void latency_shorten(const char* path, LatencySaved* latency) {
  *latency = LatencySaved{};
  char real[PATH_MAX];
  if (realpath(path, real) == nullptr) return;
  const char* name = strrchr(real, '/');
  char file[sizeof sys_root + PATH_MAX + 48];
  snprintf(file, sizeof file, "%s/sys/class/tty/%s/device/latency_timer", sys_root,
           name != nullptr ? name + 1 : real);
  int fd = open(file, O_RDWR | O_CLOEXEC);
  const bool writable = fd >= 0;
  if (fd < 0) fd = open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // not an adapter with a latency timer
  char text[16] = {};
  ssize_t got = pread(fd, text, sizeof text - 1, 0);
  char* end = nullptr;
  long ms = got > 0 ? strtol(text, &end, 10) : 0;
  if (got <= 0 || ms <= LATENCY_SHORT_MS || ms > 255) {
    close(fd);
    return;
  }
  static const char SHORT[] = "1\n";
  if (!writable ||
      pwrite(fd, SHORT, sizeof SHORT - 1, 0) != static_cast<ssize_t>(sizeof SHORT - 1)) {
    latency->slow_ms = static_cast<int>(ms);
    close(fd);
    return;
  }
  if (ftruncate(fd, sizeof SHORT - 1) != 0) {
    // sysfs has no length to cut; a test's file has.
  }
  snprintf(latency->old_text, sizeof latency->old_text, "%ld\n", ms);
  latency->fd_plus_one = fd + 1;
}

// Puts the old timer back; only async-signal-safe calls.
void latency_restore(LatencySaved* latency) {
  if (latency->fd_plus_one <= 0) return;
  const int fd = latency->fd_plus_one - 1;
  latency->fd_plus_one = 0;
  const size_t length = strlen(latency->old_text);
  if (pwrite(fd, latency->old_text, length, 0) == static_cast<ssize_t>(length)) {
    if (ftruncate(fd, static_cast<off_t>(length)) != 0) {
      // As above.
    }
  }
  close(fd);
}

}  // namespace

namespace {

// Indexed by SerialError, so the order must follow the enum.
const char* const error_texts[SERIAL_ERROR_COUNT] = {
    "no error",
    "no such device (unplugged?)",
    "permission denied",
    "port in use by another program",
    "input/output error: replug the cable",
    "not a serial device",
    "cannot be opened",
};

struct SpeedCode {
  int baud;
  speed_t code;
};

// Rates with a termios code; serial_set_speed sends a rate not listed here to serial_set_baud_any.
const SpeedCode speed_codes[] = {
    {50, B50},       {75, B75},         {110, B110},   {134, B134},     {150, B150},
    {200, B200},     {300, B300},       {600, B600},   {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200},
};

// Folds errno values into the few reasons a user can act on. EWOULDBLOCK is what flock reports for
// a lock held elsewhere, EBUSY what open reports for a terminal under TIOCEXCL.
SerialError error_of_errno(int code) {
  switch (code) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR: return SERIAL_NO_DEVICE;
    case EACCES:
    case EPERM:
    case EROFS: return SERIAL_PERMISSION;
    case EBUSY:
    case EWOULDBLOCK: return SERIAL_IN_USE;
    case EIO: return SERIAL_IO;
    case ENOTTY: return SERIAL_NOT_TTY;
    default: return SERIAL_OTHER;
  }
}

// Takes the error as a value, so that close cannot change it, and returns -1 for serial_open to
// pass straight on.
int fail_open(int fd, int code, SerialError* error) {
  *error = error_of_errno(code);
  if (fd >= 0) close(fd);
  return -1;
}

}  // namespace

int serial_group_hint(const char* path, char* group, size_t group_size) {
  if (group_size == 0) return 0;
  group[0] = '\0';
  struct stat info {};
  if (stat(path, &info) != 0) return 0;
  // Joining the group helps only when the group may read and write.
  if ((info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) return 0;
  const struct group* entry = getgrgid(info.st_gid);
  if (entry == nullptr || entry->gr_name == nullptr) return 0;
  size_t length = strlen(entry->gr_name);
  // A name that does not fit is dropped whole, as a cut one could name a different group.
  if (length >= group_size) return 0;
  memcpy(group, entry->gr_name, length + 1);
  return 1;
}

const char* serial_error_text(SerialError error) {
  if (error < 0 || error >= SERIAL_ERROR_COUNT) return error_texts[SERIAL_OTHER];
  return error_texts[error];
}

int serial_open(const char* path, unsigned char* saved, SerialError* error, char* group,
                size_t group_size) {
  if (group_size > 0) group[0] = '\0';
  *error = SERIAL_OK;
  *latency_of(saved) = LatencySaved{};
  int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int code = errno;
    if (error_of_errno(code) == SERIAL_PERMISSION) serial_group_hint(path, group, group_size);
    return fail_open(-1, code, error);
  }
  if (!isatty(fd)) return fail_open(fd, ENOTTY, error);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail_open(fd, errno, error);
  if (ioctl(fd, TIOCEXCL) != 0) return fail_open(fd, errno, error);

  if (!tty_save(fd, saved)) {
    int code = errno;
    ioctl(fd, TIOCNXCL);
    return fail_open(fd, code, error);
  }
  termios settings{};
  memcpy(&settings, saved, sizeof settings);

  cfmakeraw(&settings);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, B9600);
  cfsetospeed(&settings, B9600);
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    int code = errno;
    ioctl(fd, TIOCNXCL);
    return fail_open(fd, code, error);
  }
  // Pseudo-terminals have no modem lines; that is not an error.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &lines);
  tcflush(fd, TCIFLUSH);
  latency_shorten(path, latency_of(saved));
  return fd;
}

int serial_latency_slow(const unsigned char* saved) {
  return latency_of(const_cast<unsigned char*>(saved))->slow_ms;
}

void serial_set_root(const char* root) { snprintf(sys_root, sizeof sys_root, "%s", root); }

void serial_close(int fd, unsigned char* saved, int drain_ms) {
  if (fd < 0) return;
  serial_drain(fd, drain_ms);
  if (saved != nullptr) tty_restore(fd, saved);
  if (saved != nullptr) latency_restore(latency_of(saved));
  ioctl(fd, TIOCNXCL);
  flock(fd, LOCK_UN);
  close(fd);
}

int serial_set_speed(int fd, int baud, int stop_bits) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return 0;
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  settings.c_cflag |= CS8 | (stop_bits == 2 ? CSTOPB : 0);
  const SpeedCode* standard = nullptr;
  for (const SpeedCode& entry : speed_codes)
    if (entry.baud == baud) standard = &entry;
  // 9600 is in the table and is set here together with the stop bits; 10400 is not and takes the
  // path below.
  if (standard != nullptr) {
    cfsetispeed(&settings, standard->code);
    cfsetospeed(&settings, standard->code);
    if (tcsetattr(fd, TCSANOW, &settings) != 0) return 0;
    // tcsetattr succeeds when even one of the changes was made, so the rate is read back from the
    // device.
    return serial_get_baud(fd);
  }
  // The frame is applied first, because serial_set_baud_any reads the settings from the device
  // again and changes only the speed.
  if (tcsetattr(fd, TCSANOW, &settings) != 0) return 0;
  return serial_set_baud_any(fd, baud);
}

int serial_send_break(int fd, int milliseconds) { return serial_hold_break(fd, milliseconds); }

// The time-out covers the whole call, not each write. At least one write is tried even with a
// time-out of 0, and a short count tells the caller that time ran out or the device failed.
size_t serial_write(int fd, const void* data, size_t count, int timeout_ms) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  size_t done = 0;
  int64_t start = clock_milliseconds();
  while (done < count) {
    ssize_t written = write(fd, bytes + done, count - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) break;
    // With a time-out of 500 and 120 ms gone, poll may wait 380 more.
    int64_t left = timeout_ms - (clock_milliseconds() - start);
    if (left <= 0) break;
    pollfd entry{fd, POLLOUT, 0};
    int ready = poll(&entry, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) break;
  }
  return done;
}

long serial_read(int fd, void* buffer, size_t size, int timeout_ms) {
  int64_t start = clock_milliseconds();
  bool hung_up = false;
  for (;;) {
    // A terminal without VMIN and VTIME answers 0 when nothing is there.
    ssize_t got = read(fd, buffer, size);
    if (got > 0) return got;
    // Copied at once, since the clock call below may change errno.
    const int why = got < 0 ? errno : 0;
    if (why == EINTR) continue;
    int64_t left = timeout_ms - (clock_milliseconds() - start);
    // A hang-up seen by poll leads to one more read, which still delivers bytes that had arrived;
    // only when that finds nothing does the call end here. A negative rest is fine, as the sleep
    // ignores it.
    if ((got < 0 && why != EAGAIN) || hung_up) {
      // Unplugged or hung up: wait out the time like a silent line.
      clock_sleep_ms(static_cast<int32_t>(left));
      return -1;
    }
    if (left <= 0) return 0;
    pollfd entry{fd, POLLIN, 0};
    int ready = poll(&entry, 1, static_cast<int>(left));
    if (ready == 0) return 0;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // After a hang-up poll reports input for ever; take what is left once.
    if ((entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hung_up = true;
  }
}

int serial_pending_output(int fd) {
  int count = 0;
  // A failed query counts as an empty queue, so serial_drain on an unplugged device ends at once.
  if (ioctl(fd, TIOCOUTQ, &count) != 0) return 0;
  return count;
}

int serial_pending_input(int fd) {
  int count = 0;
  if (ioctl(fd, FIONREAD, &count) != 0) return 0;
  return count;
}

int serial_drain(int fd, int timeout_ms) {
  int64_t start = clock_milliseconds();
  for (;;) {
    if (serial_pending_output(fd) <= 0) return 1;
    int64_t left = timeout_ms - (clock_milliseconds() - start);
    if (left <= 0) return 0;
    // Looks again every 5 ms, or sooner near the end: with 3 ms left it sleeps 3.
    clock_sleep_ms(left < 5 ? static_cast<int32_t>(left) : 5);
  }
}

void serial_flush_input(int fd) { tcflush(fd, TCIFLUSH); }

void serial_abandon(int fd, unsigned char* saved) {
  if (fd < 0) return;
  // What is still queued must not reach the radio after the user stopped
  // the program, and a break in progress ends here; close() would also
  // wait for the queue to drain, up to the driver's closing wait.
  tcflush(fd, TCIOFLUSH);
  ioctl(fd, TIOCCBRK);
  if (saved != nullptr) tty_restore(fd, saved);
  if (saved != nullptr) latency_restore(latency_of(saved));
  ioctl(fd, TIOCNXCL);
  close(fd);
}
