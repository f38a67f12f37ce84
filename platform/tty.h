#pragma once
// Terminal settings of a descriptor: kept as an opaque block and put back,
// keys taken as they are pressed, and a line made raw. With the serial
// driver, the only code that handles terminal settings directly.

constexpr int TTY_SAVED_SIZE = 64;  // bytes of a descriptor's saved settings

// Saves the settings of terminal `fd` into `saved` (TTY_SAVED_SIZE bytes, the
// rest of them zero). Returns 1, or 0 with errno set (not a terminal).
int tty_save(int fd, unsigned char* saved);

// Puts the settings in `saved` back on `fd` at once. Only an
// async-signal-safe call, so it may run inside a signal handler. Returns 1,
// or 0 with errno set.
int tty_restore(int fd, const unsigned char* saved);

// Sets `fd` from the settings in `saved` with keys taken one at a time as
// they are pressed, without Enter and without echo. Returns 1, or 0 with
// errno set.
int tty_keys_at_once(int fd, const unsigned char* saved);

// Makes terminal `fd` a raw line at 9600 baud with the receiver on and no
// modem control. Returns 1, or 0 with errno set.
int tty_make_raw(int fd);

// Suspends (`hold` 1) or resumes (`hold` 0) the output of terminal `fd`: what
// is written to it waits until it is resumed. Returns 1, or 0 with errno set.
int tty_hold_output(int fd, int hold);
