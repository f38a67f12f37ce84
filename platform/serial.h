#pragma once
// Serial devices: open for exclusive use, raw 8N1 without
// flow control, speed (standard or arbitrary), break, bounded writes and
// poll-based reads. The device's own settings are kept by the caller as an
// opaque block and put back on close.

#include <cstddef>

// Bytes of a device's saved state: its terminal settings, and the latency
// timer of its USB adapter when serial_open shortened it.
constexpr int SERIAL_SAVED_SIZE = 80;

enum SerialError {
  SERIAL_OK = 0,
  SERIAL_NO_DEVICE,   // no such device, or unplugged
  SERIAL_PERMISSION,  // no permission to open it
  SERIAL_IN_USE,      // another program holds it
  SERIAL_IO,          // input/output error
  SERIAL_NOT_TTY,     // not a serial device
  SERIAL_OTHER,
  SERIAL_ERROR_COUNT
};

// The group to join for read and write access to the device at `path`:
// its group when that group may read and write it (1, name in `group`),
// else 0 with `group` = "" (a root-only device names no group).
int serial_group_hint(const char* path, char* group, size_t group_size);

// A short reason and hint for `error`, e.g. "permission denied".
const char* serial_error_text(SerialError error);

// Opens `path` read-write without becoming its controlling terminal and
// without waiting for carrier, takes it for exclusive use (flock, TIOCEXCL),
// saves its settings into `saved` (SERIAL_SAVED_SIZE bytes), makes it raw
// 8N1 at 9600 baud with the receiver on, local line, no flow control, DTR
// and RTS on, and discards stale input. Returns the descriptor, or -1 with
// `*error` set (and, for SERIAL_PERMISSION, the group to join as
// serial_group_hint finds it in `group` of `group_size` bytes, "" when none).
//
// An adapter that hands received characters over only every few
// milliseconds (an FTDI chip's latency timer, 16 ms unless set) makes each
// short reply that much later. When its timer, read from sysfs, is above
// 1 ms and this user may write it, serial_open sets 1 ms; closing the
// device (serial_close, serial_abandon) puts the old value back.
int serial_open(const char* path, unsigned char* saved, SerialError* error, char* group,
                size_t group_size);

// The latency timer of the device opened into `saved`, in ms, when it is
// above 1 ms and could not be shortened (this user may not write it); 0
// when it is short, was shortened, or the adapter has none.
int serial_latency_slow(const unsigned char* saved);

// The tree whose sys/class/tty serial_open reads the latency timer from:
// "" (the default) for the machine's own /sys, or a test's.
void serial_set_root(const char* root);

// Waits up to `drain_ms` for pending output, restores `saved` (the
// terminal settings and the latency timer), releases exclusivity and
// closes `fd`.
void serial_close(int fd, unsigned char* saved, int drain_ms);

// Sets `baud` with 8 data bits, no parity and `stop_bits` (1 or 2). Standard
// rates use the ordinary codes, others an arbitrary rate. Returns the rate
// the device reports afterwards (drivers may clamp a rate they cannot do),
// or 0 when it refused.
int serial_set_speed(int fd, int baud, int stop_bits);

// Holds the line at space level for about `milliseconds`. Returns 1 or 0.
int serial_send_break(int fd, int milliseconds);

// Writes `count` bytes, waiting in poll() for room up to `timeout_ms` in
// all. Returns the number of bytes the device took.
size_t serial_write(int fd, const void* data, size_t count, int timeout_ms);

// Waits up to `timeout_ms` (0: no wait) for input and reads what is there,
// up to `size` bytes. Returns the count, 0 on time-out, -1 when the device
// hung up or failed (after waiting out the time-out, so callers never spin).
long serial_read(int fd, void* buffer, size_t size, int timeout_ms);

// Waits up to `timeout_ms` until all output has left. Returns 1 or 0.
int serial_drain(int fd, int timeout_ms);

// Bytes written and not yet sent.
int serial_pending_output(int fd);

// Bytes received by the device and not yet read.
int serial_pending_input(int fd);

// Discards input received and not yet read.
void serial_flush_input(int fd);

// Puts `saved` back (as serial_close) and closes `fd` at once, without
// waiting; safe inside a signal handler.
void serial_abandon(int fd, unsigned char* saved);
