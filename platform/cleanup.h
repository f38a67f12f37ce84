#pragma once
// Functions run once on every way out of the program: normal exit (exit or
// return from main), and the signals SIGINT, SIGTERM, SIGHUP and SIGQUIT. The
// terminal backend registers its restore here; the serial layer registers
// the restore of its device the same way.
#include <atomic>

// Adds fn(arg) to the list, which grows as it is needed (any number of
// cables, backups and terminals). Returns a handle (1 or more) for
// cleanup_remove, or 0 when no memory is left for it. The first call also
// registers the list with atexit. A function may run inside a signal handler, so it should
// only use async-signal-safe calls (tcsetattr, write, close).
int cleanup_add(void (*fn)(void*), void* arg);

// fn(arg) runs once after every entry of the list, on the same ways out: a
// program's last line, after its terminal is restored. A later call
// replaces it; nullptr removes it.
void cleanup_final(void (*fn)(void*), void* arg);

// Takes an entry off the list (when its resource was released normally).
void cleanup_remove(int handle);

// Runs every entry still on the list once, in the order of their places in
// the list (a freed place is reused), and empties the list. A call made while
// the list is running (a signal during the run) returns at once.
void cleanup_run(void);

// The signal whose handler is running the clean-up, or 0 (a normal exit), so
// that an entry can tell the user the program was interrupted.
int cleanup_signal(void);

// From now on a first SIGINT (Ctrl-C) only sets *flag to 1 and the program
// goes on to stop at a safe point of its own; a SIGINT while *flag is set
// (a second Ctrl-C) and every other signal run the clean-up as before.
// nullptr goes back to that for every SIGINT.
void cleanup_interrupt_flag(std::atomic<int>* flag);

// Installs handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT that run cleanup_run and
// then end the program by the same signal. Calling it again does nothing.
void cleanup_signals_install(void);
