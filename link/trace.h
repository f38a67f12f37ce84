#pragma once
// The link trace for bug reports: with TQ_TRACE=FILE every byte sent and
// received is appended to FILE with a timestamp, the port's device and its
// direction, as hex and as text, with time-outs, pulses and opens marked;
// the lines of several ports at once stay apart by their device.

#include <cstddef>
#include <cstdint>

constexpr char TRACE_SENT = '>';
constexpr char TRACE_RECEIVED = '<';

// Opens the trace file named by TQ_TRACE (append) unless it is open.
// Returns 1 when tracing, 0 when not.
int trace_start();

// Closes the trace file.
void trace_stop();

// Logs `count` bytes in `direction` (TRACE_SENT or TRACE_RECEIVED) on the
// port of device `port`.
void trace_bytes(const char* port, char direction, const uint8_t* bytes, size_t count);

// Logs one event line of the port of device `port`, e.g. "timeout 40".
void trace_event(const char* port, const char* text);
