#pragma once
// Arbitrary line speeds (the kernel's own settings ioctl); used by serial.cpp
// only.

// Sets input and output speed to `baud` bits per second, keeping the rest
// of the settings. Returns the output rate the device reports afterwards,
// or 0 when it refused.
int serial_set_baud_any(int fd, int baud);

// The output rate the device reports, or 0.
int serial_get_baud(int fd);

// Holds the line at space level for `milliseconds` (TIOCSBRK, sleep,
// TIOCCBRK). Returns 1, or 0 when the device has no break.
int serial_hold_break(int fd, int milliseconds);
