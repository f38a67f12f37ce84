#pragma once
// Serial port driver: a CommPort is one open port, with a receive ring
// filled from the device and the hooks that report what happens on it.
// comm_open_device opens a device, named by its path, into a CommPort of the
// caller's (which COM port or option names the device is the program's
// business: settings/port.h). Every operation takes the open port; two
// ports may be driven from two threads at once.

#include <cstdint>

#include "link/notice.h"

constexpr uint16_t COMM_RX_CAPACITY = 0x3000;  // 12288 bytes
constexpr int COMM_PATH_SIZE = 256;

// The line speeds the radios use: programming, and the wake-up pulse.
constexpr int COMM_BAUD_PROGRAMMING = 9600;
constexpr int COMM_BAUD_PULSE = 40;

// Line status bits as comm_line_status reports them.
constexpr int COMM_LSR_DATA_READY = 0x01;
constexpr int COMM_LSR_TX_EMPTY = 0x60;  // holding register and transmitter empty

// Pause after the wake-up pulse, in hundredths.
constexpr int COMM_PULSE_PAUSE_CS = 50;

// One port; closed as constructed. Never copied while open.
struct CommPort {
  int fd = -1;                              // device descriptor, -1 when closed
  int baud = 0;                             // line speed now, bits per second
  uint16_t rx_count = 0;                    // bytes received and not yet taken
  uint16_t rx_head = 0;                     // where the next received byte is stored
  uint16_t rx_tail = 0;                     // where the next byte is taken
  uint16_t rx_capacity = COMM_RX_CAPACITY;  // the index at which both wrap
  uint8_t rx_buffer[COMM_RX_CAPACITY] = {};
  char path[COMM_PATH_SIZE] = {};  // device path while open
  unsigned char saved[80] = {};    // the device's settings before comm_open (and its
                                   // adapter's latency timer), SERIAL_SAVED_SIZE bytes
  int saved_valid = 0;             // 1 when `saved` holds them
  int64_t last_write_ms = 0;       // monotonic time of the last write, milliseconds
  long sent_since_drain = 0;       // characters written since the output queue was seen empty
  int queue_unseen = 0;            // 1: written since the output queue was last looked at
  long rx_due = 0;                 // characters of the awaited reply not yet received
  int64_t rx_end_ms = 0;           // when its last character is due, by the line's speed
  int64_t line_free_us = 0;        // when the last character written leaves the line, by
                                   // the line's speed (monotonic microseconds)
  int cleanup_handle = 0;          // its entry on the clean-up list while open
  char error[160] = {};            // why the last open failed ("" after an open)
  LinkHooks hooks;                 // what the port reports to, set when it opens
};

// Opens `path` into `port` (closing it first when open): exclusive use
// (flock and TIOCEXCL), no controlling terminal, no wait for carrier, raw
// 8N1 without flow control, DTR and RTS on, stale input discarded. A port
// keeps the hooks it has (set them before the open to hear of its
// failure); one without a notice hook takes link_default_hooks()'s. Speed
// is set by comm_set_line
// afterwards; a signal restores the device's settings (a port whose restore
// cannot be registered is not opened). Returns 1, or 0 after the notice
// "Failed to initialize Comm Port." (wait) whose second line names the
// device and the reason; `error` then holds the reason alone.
int comm_open_device(CommPort& port, const char* path);

// Waits (bounded) for pending output, restores the device's previous
// settings, releases exclusivity and closes it. Returns 1, or 0 after the
// notice "Failed to Restore initialized Comm Port." / "   ERROR:
// Interrupts still active     " (wait) when the port was not open.
int comm_close(CommPort& port);

// Sets the speed in bits per second with 8 data bits, no parity and
// `stop_bits` (1 or 2) stop bits. Waits (bounded) for pending output first
// so that no queued byte changes speed. Speeds without a standard code use
// an arbitrary rate when the device takes it.
void comm_set_line(CommPort& port, int baud, int stop_bits);

// A line status value: COMM_LSR_TX_EMPTY when nothing waits to be sent,
// plus COMM_LSR_DATA_READY when received bytes are waiting (ring or device).
int comm_line_status(CommPort& port);

// Sends one byte. Returns 1, or 0 when the device would not take it within
// the time the line needs plus a margin (or the port is not open).
int comm_put_byte(int byte, CommPort& port);

// Sends the characters of NUL-terminated `text` in one piece. Returns the
// number of characters the device took (fewer on failure, as above).
int comm_put_string(const char* text, CommPort& port);

// Waits until the device's output queue holds at most `chars` characters,
// as long as the line needs for what it holds (and its margin). A writer of
// many frames keeps only the next one queued behind the one on the wire, so
// that its progress and a stop between frames follow the line, not the
// kernel's buffer. Where the queue always reads empty (a pseudo-terminal) it
// returns at once.
void comm_wait_queued(CommPort& port, long chars);

// Discards everything received and not yet taken (ring and device).
void comm_flush_input(CommPort& port);

// Bytes in the ring not yet taken.
int comm_input_count(CommPort& port);

// The oldest byte of the ring (0-255), or 0 when the ring is empty.
int comm_take_byte(CommPort& port);

// A received byte (0-255), or -1 when none arrives within `timeout_cs`
// hundredths on the monotonic clock; 0 checks once without waiting.
// Blocks in poll(), never spins.
int comm_get_byte(CommPort& port, int timeout_cs);

// The next `count` characters to arrive are one reply (0: none awaited).
// While characters of it are due, comm_get_byte sleeps for the line time
// of a block of them and takes the block in one read, instead of waking
// for every batch the device hands over.
void comm_expect(CommPort& port, long count);

// Sleeps `count` hundredths of a second.
void comm_delay(int count);

// The wake-up pulse: the line at space level for at least nine bit times of
// 40 baud (0x00 at 40 baud where the device runs at that rate, else a break
// of 250 ms), the 50-hundredths pause, then 9600 baud 8N1.
void comm_wake_fast(CommPort& port);
