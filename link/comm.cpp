// Serial port driver over platform/serial: a receive ring per port, filled
// from the device whenever the program looks for input.
#include "link/comm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <atomic>

#include "link/trace.h"
#include "platform/cleanup.h"
#include "platform/clock.h"
#include "platform/ports.h"
#include "platform/serial.h"

static_assert(sizeof(CommPort::saved) >= SERIAL_SAVED_SIZE);
static_assert(COMM_RX_CAPACITY == 12288);

namespace {

constexpr int COMM_BITS_PER_CHAR = 10;
constexpr int COMM_WRITE_MARGIN_MS = 2000;  // beyond the time the bytes need
constexpr int COMM_FIFO_CHARS = 16;         // a UART's transmit FIFO
constexpr int COMM_BREAK_MS = 250;
constexpr int COMM_PULSE_BAUD_TOLERANCE = 2;  // a device reporting 38-42 runs at 40
constexpr int COMM_WAKE_BLOCK = 64;           // characters of a reply taken per wake-up

// Ports open now, in this process: the trace runs while there are any.
std::atomic<int> ports_open{0};

// Milliseconds that `chars` characters need on the line, plus the margin.
int write_bound_ms(const CommPort* port, long chars) {
  int baud = port->baud > 0 ? port->baud : 9600;
  long pending = port->fd >= 0 ? serial_pending_output(port->fd) : 0;
  long ms = (chars + pending) * COMM_BITS_PER_CHAR * 1000L / baud;
  return static_cast<int>(ms + COMM_WRITE_MARGIN_MS);
}

void restore_on_signal(void* arg) {
  CommPort* port = static_cast<CommPort*>(arg);
  if (port->fd < 0) return;
  serial_abandon(port->fd, port->saved_valid ? port->saved : nullptr);
  port->fd = -1;
}

// The open's failure (the reason in port.error) told and traced. Returns 0.
int open_failed(CommPort& port, const char* path) {
  // The box's second line: the device (its first 40 characters) and why.
  char reason[40 + sizeof port.error + 4];
  snprintf(reason, sizeof reason, "%.40s: %s", path, port.error);
  char event[sizeof reason + 16];
  snprintf(event, sizeof event, "open failed: %s", reason);
  trace_event(path, event);
  link_notice(port.hooks, LINK_NOTICE_OPEN_FAILED, reason);
  if (ports_open.load() == 0) trace_stop();
  return 0;
}

void reset_ring(CommPort* port) {
  port->rx_head = 0;
  port->rx_tail = 0;
  port->rx_count = 0;
}

// Milliseconds `chars` characters need on the line at its speed now.
long line_ms(const CommPort* port, long chars) {
  int baud = port->baud > 0 ? port->baud : 9600;
  return chars * COMM_BITS_PER_CHAR * 1000L / baud;
}

// Stores what one read of up to `room` bytes brings within `timeout_ms`.
long read_into_ring(CommPort* port, long room, int timeout_ms) {
  long contiguous = port->rx_capacity - port->rx_head;
  if (contiguous > room) contiguous = room;
  long got = serial_read(port->fd, port->rx_buffer + port->rx_head, static_cast<size_t>(contiguous),
                         timeout_ms);
  if (got <= 0) return 0;
  trace_bytes(port->path, TRACE_RECEIVED, port->rx_buffer + port->rx_head,
              static_cast<size_t>(got));
  port->rx_head = static_cast<uint16_t>((port->rx_head + got) % port->rx_capacity);
  port->rx_count = static_cast<uint16_t>(port->rx_count + got);
  port->rx_due = port->rx_due > got ? port->rx_due - got : 0;
  return got;
}

// Moves what the device has (waiting up to `timeout_ms`) into the ring.
// Returns the number of bytes stored. While a reply is due the program
// sleeps for the line time of the next block of it and takes the block in
// one read, so that it wakes once a block and not once a batch; when
// nothing came meanwhile, the rest of the time-out is waited for the first
// character, so that a silent line times out when it always did.
long fill_ring(CommPort* port, int timeout_ms) {
  if (port->fd < 0) {
    clock_sleep_ms(timeout_ms);
    return 0;
  }
  long room = port->rx_capacity - port->rx_count;
  if (room <= 0) return 0;
  if (timeout_ms > 0 && port->rx_due > 1) {
    long block = port->rx_due < COMM_WAKE_BLOCK ? port->rx_due : COMM_WAKE_BLOCK;
    if (block > room) block = room;
    if (line_ms(port, block) + 1 < timeout_ms) {
      int64_t start = clock_milliseconds();
      long got = read_into_ring(port, room, 0);
      if (got < block) {
        // Until the block has come, by the reply's own schedule where it
        // is known: a wake-up a block after the last one would fall ever
        // further behind characters that come in batches.
        int64_t sleep = line_ms(port, block - got) + 1;
        if (port->rx_end_ms > 0) {
          const int64_t due = port->rx_end_ms - line_ms(port, port->rx_due - block) + 1 - start;
          if (due < sleep) sleep = due > 0 ? due : 0;
        }
        if (sleep > 0) clock_sleep_ms(static_cast<int32_t>(sleep));
        got += read_into_ring(port, room - got, 0);
      }
      if (got > 0) return got;
      timeout_ms -= static_cast<int>(clock_milliseconds() - start);
      if (timeout_ms < 0) timeout_ms = 0;
    }
  }
  return read_into_ring(port, room, timeout_ms);
}

size_t send(CommPort* port, const uint8_t* bytes, size_t count) {
  if (port->fd < 0) return 0;
  size_t sent =
      serial_write(port->fd, bytes, count, write_bound_ms(port, static_cast<long>(count)));
  port->last_write_ms = clock_milliseconds();
  // The line takes the characters one after the other at its speed, after
  // what it still carries. A pseudo-terminal's queue always reads empty
  // and a USB adapter's may, so this is what tells when they have left.
  const int64_t now_us = port->last_write_ms * 1000;
  const int64_t from_us = port->line_free_us > now_us ? port->line_free_us : now_us;
  const int baud = port->baud > 0 ? port->baud : 9600;
  port->line_free_us = from_us + static_cast<int64_t>(sent) * COMM_BITS_PER_CHAR * 1000000 / baud;
  port->sent_since_drain += static_cast<long>(sent);
  if (sent > 0) port->queue_unseen = 1;
  trace_bytes(port->path, TRACE_SENT, bytes, sent);
  if (sent < count) trace_event(port->path, "write timed out");
  return sent;
}

// Waits until the kernel's output queue is empty, when anything was written
// since it was last seen so; from then on the UART's FIFO holds at most
// what was written since, and at most its size.
void drain_output(CommPort* port) {
  if (!port->queue_unseen || port->fd < 0) return;
  port->queue_unseen = 0;
  if (serial_pending_output(port->fd) > 0) {
    serial_drain(port->fd, write_bound_ms(port, 0));
    long fifo = port->sent_since_drain < COMM_FIFO_CHARS ? port->sent_since_drain : COMM_FIFO_CHARS;
    port->sent_since_drain = fifo;
    port->last_write_ms = clock_milliseconds();
  }
}

// What is queued must leave at the speed it was sent at: the kernel's
// buffer, then what the UART's FIFO may still hold, counted from when the
// last of it was written or the queue was seen empty.
void wait_for_line(CommPort* port) {
  drain_output(port);
  long fifo = port->sent_since_drain < COMM_FIFO_CHARS ? port->sent_since_drain : COMM_FIFO_CHARS;
  long fifo_ms = line_ms(port, fifo) + 1;
  fifo_ms -= static_cast<long>(clock_milliseconds() - port->last_write_ms);
  if (fifo > 0 && fifo_ms > 0) clock_sleep_ms(static_cast<int32_t>(fifo_ms));
  port->sent_since_drain = 0;
}

// Sets the line and returns the rate the device reports (0: refused).
int set_line(CommPort* port, int baud, int stop_bits) {
  if (port->fd < 0 || baud <= 0) return 0;
  wait_for_line(port);
  int effective = serial_set_speed(port->fd, baud, stop_bits == 2 ? 2 : 1);
  port->baud = effective > 0 ? effective : baud;
  char text[48];
  snprintf(text, sizeof text, "line %d baud (device reports %d)", baud, effective);
  trace_event(port->path, text);
  return effective;
}

// An adapter whose latency timer could not be shortened is named once a
// run (a fleet of them once in all), with what sets it for good.
void say_latency(CommPort& port, const char* path) {
  static std::atomic<int> said{0};
  const int slow_ms = serial_latency_slow(port.saved);
  if (slow_ms <= 0) return;
  char text[80];
  snprintf(text, sizeof text, "adapter latency timer %d ms", slow_ms);
  trace_event(path, text);
  if (said.exchange(1) != 0) return;
  snprintf(text, sizeof text, "The cable's adapter delays each reply up to %d ms.", slow_ms);
  char detail[96];
  snprintf(detail, sizeof detail, "For 1 ms: radports --for %.40s", path);
  link_notice(port.hooks, LINK_NOTICE_SLOW_ADAPTER, detail, text);
}

}  // namespace

int comm_open_device(CommPort& port, const char* path) {
  if (port.fd >= 0) comm_close(port);
  if (port.hooks.notice == nullptr) {
    const LinkHooks defaults = link_default_hooks();
    port.hooks.notice = defaults.notice;
    port.hooks.notice_context = defaults.notice_context;
  }
  if (ports_open.load() == 0) trace_start();
  SerialError error = SERIAL_OK;
  char group[64];
  int fd = serial_open(path, port.saved, &error, group, sizeof group);
  if (fd < 0) {
    // The diagnosis of the system's devices says more where it can: which
    // process holds it, which group would give it, its new name.
    char hint[PORTS_TEXT_SIZE];
    ports_open_hint("", path, error, hint, sizeof hint);
    if (hint[0] != '\0')
      snprintf(port.error, sizeof port.error, "%.100s", hint);
    else if (error == SERIAL_PERMISSION && group[0] != '\0')
      snprintf(port.error, sizeof port.error, "%s, join group %.20s", serial_error_text(error),
               group);
    else
      snprintf(port.error, sizeof port.error, "%s", serial_error_text(error));
    return open_failed(port, path);
  }
  ++ports_open;
  port.fd = fd;
  port.saved_valid = 1;
  port.baud = 9600;
  port.sent_since_drain = 0;
  port.queue_unseen = 0;
  port.rx_due = 0;
  port.rx_end_ms = 0;
  port.line_free_us = 0;
  snprintf(port.path, sizeof port.path, "%s", path);
  port.error[0] = '\0';
  reset_ring(&port);
  port.cleanup_handle = cleanup_add(restore_on_signal, &port);
  if (port.cleanup_handle == 0) {
    // A port that a signal would leave as this program set it is not used.
    serial_close(fd, port.saved, 0);
    port.fd = -1;
    port.saved_valid = 0;
    --ports_open;
    snprintf(port.error, sizeof port.error, "its settings could not be kept for a restore");
    return open_failed(port, path);
  }
  cleanup_signals_install();
  char event[COMM_PATH_SIZE + 16];
  snprintf(event, sizeof event, "open %s", path);
  trace_event(path, event);
  say_latency(port, path);
  return 1;
}

int comm_close(CommPort& port) {
  if (port.fd < 0) {
    // A port never opened has no hooks of its own yet.
    const LinkHooks hooks = port.hooks.notice != nullptr ? port.hooks : link_default_hooks();
    link_notice(hooks, LINK_NOTICE_CLOSE_FAILED);
    return 0;
  }
  // The last characters ("G9") leave at the line's speed before the old
  // settings come back; a signal meanwhile still restores the device.
  wait_for_line(&port);
  serial_close(port.fd, port.saved_valid ? port.saved : nullptr, write_bound_ms(&port, 0));
  port.fd = -1;
  port.saved_valid = 0;
  if (port.cleanup_handle > 0) cleanup_remove(port.cleanup_handle);
  port.cleanup_handle = 0;
  trace_event(port.path, "close");
  if (--ports_open == 0) trace_stop();
  return 1;
}

void comm_set_line(CommPort& port, int baud, int stop_bits) { set_line(&port, baud, stop_bits); }

int comm_line_status(CommPort& port) {
  int status = 0;
  if (port.fd < 0) return COMM_LSR_TX_EMPTY;
  if (serial_pending_output(port.fd) == 0) status |= COMM_LSR_TX_EMPTY;
  if (port.rx_count > 0 || serial_pending_input(port.fd) > 0) status |= COMM_LSR_DATA_READY;
  return status;
}

int comm_put_byte(int byte, CommPort& port) {
  uint8_t value = static_cast<uint8_t>(byte);
  return send(&port, &value, 1) == 1 ? 1 : 0;
}

int comm_put_string(const char* text, CommPort& port) {
  return static_cast<int>(send(&port, reinterpret_cast<const uint8_t*>(text), strlen(text)));
}

void comm_wait_queued(CommPort& port, long chars) {
  if (port.fd < 0) return;
  // Bounded by the line's time for what is queued, with its margin: a line
  // that takes nothing does not hold the program here.
  const int64_t until = clock_milliseconds() + write_bound_ms(&port, 0);
  for (long queued; (queued = serial_pending_output(port.fd)) > chars;) {
    const int64_t left = until - clock_milliseconds();
    if (left <= 0) return;
    long wait = line_ms(&port, queued - chars) + 1;
    if (wait > left) wait = static_cast<long>(left);
    clock_sleep_ms(static_cast<int32_t>(wait));
  }
}

void comm_flush_input(CommPort& port) {
  reset_ring(&port);
  port.rx_due = 0;
  port.rx_end_ms = 0;
  if (port.fd >= 0) serial_flush_input(port.fd);
}

int comm_input_count(CommPort& port) {
  if (port.fd >= 0) fill_ring(&port, 0);
  return port.rx_count;
}

int comm_take_byte(CommPort& port) {
  if (port.rx_count == 0 && port.fd >= 0) fill_ring(&port, 0);
  if (port.rx_count == 0) return 0;
  int byte = port.rx_buffer[port.rx_tail];
  port.rx_tail = static_cast<uint16_t>(port.rx_tail + 1);
  if (port.rx_tail >= port.rx_capacity) port.rx_tail = 0;
  port.rx_count = static_cast<uint16_t>(port.rx_count - 1);
  return byte;
}

int comm_get_byte(CommPort& port, int timeout_cs) {
  if (port.rx_count > 0) return comm_take_byte(port);
  // A reply can only come once what we sent has left: the kernel may still
  // hold several seconds of frames at 9600 baud, and the wait for the
  // answer starts when they are on the wire, as it did with a UART that
  // took one byte at a time. The kernel is asked only when something was
  // written since its queue was last seen empty; where its queue tells
  // less than the line's time for what was written, the wait starts when
  // that time is up (characters that come sooner are taken at once).
  drain_output(&port);
  int64_t now = clock_milliseconds();
  int64_t line_free = (port.line_free_us + 999) / 1000;
  int64_t from = timeout_cs > 0 && line_free > now ? line_free : now;
  int64_t deadline = from + (timeout_cs > 0 ? timeout_cs * 10L : 0);
  int64_t left = deadline - clock_milliseconds();
  if (left < 0) left = 0;
  // fill_ring returns early only with bytes; else the time is up.
  if (fill_ring(&port, static_cast<int>(left)) > 0) return comm_take_byte(port);
  char text[32];
  snprintf(text, sizeof text, "timeout %d", timeout_cs);
  trace_event(port.path, text);
  return -1;
}

void comm_expect(CommPort& port, long count) {
  port.rx_due = count > 0 ? count : 0;
  // The reply follows what was written, once it has left.
  const int64_t now = clock_milliseconds();
  const int64_t line_free = (port.line_free_us + 999) / 1000;
  port.rx_end_ms = count > 0 ? (line_free > now ? line_free : now) + line_ms(&port, count) : 0;
}

void comm_delay(int count) { clock_sleep(count); }

void comm_wake_fast(CommPort& port) {
  int effective = set_line(&port, COMM_BAUD_PULSE, 1);
  if (effective >= COMM_BAUD_PULSE - COMM_PULSE_BAUD_TOLERANCE &&
      effective <= COMM_BAUD_PULSE + COMM_PULSE_BAUD_TOLERANCE) {
    trace_event(port.path, "pulse: 00 at 40 baud");
    uint8_t zero = 0;
    send(&port, &zero, 1);
  } else {
    trace_event(port.path, "pulse: break 250 ms");
    if (port.fd >= 0) serial_send_break(port.fd, COMM_BREAK_MS);
  }
  comm_delay(COMM_PULSE_PAUSE_CS);
  set_line(&port, COMM_BAUD_PROGRAMMING, 1);
}
