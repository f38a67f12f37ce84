// The link trace.
#include "link/trace.h"

#include <cstdio>

#include <mutex>

#include "platform/clock.h"
#include "platform/env.h"

namespace {

// Ports driven from several threads share the one file, a line at a time.
std::mutex trace_lock;
// Guarded by trace_lock; null means tracing is off, and trace_bytes and trace_event then return
// without output.
FILE* trace_file = nullptr;
int64_t trace_origin = 0;
constexpr size_t TRACE_LINE_BYTES = 16;

// The caller holds trace_lock and has found trace_file open. Time counts from trace_origin: 12345
// ms prints as 12.345, the seconds padded to six places.
void stamp(const char* port) {
  int64_t ms = clock_milliseconds() - trace_origin;
  fprintf(trace_file, "%6lld.%03lld [%s] ", static_cast<long long>(ms / 1000),
          static_cast<long long>(ms % 1000), port != nullptr ? port : "");
}

}  // namespace

int trace_start() {
  std::lock_guard<std::mutex> hold(trace_lock);
  // A repeated start keeps the open file and its time origin. Starts are not counted, so one
  // trace_stop ends the trace for every port.
  if (trace_file != nullptr) return 1;
  const char* path = env_lookup("TQ_TRACE");
  if (path == nullptr) return 0;
  trace_file = fopen(path, "a");
  if (trace_file == nullptr) return 0;
  trace_origin = clock_milliseconds();
  return 1;
}

void trace_stop() {
  std::lock_guard<std::mutex> hold(trace_lock);
  if (trace_file == nullptr) return;
  fclose(trace_file);
  trace_file = nullptr;
}

void trace_bytes(const char* port, char direction, const uint8_t* bytes, size_t count) {
  std::lock_guard<std::mutex> hold(trace_lock);
  if (trace_file == nullptr) return;
  for (size_t line = 0; line < count; line += TRACE_LINE_BYTES) {
    size_t end = count - line < TRACE_LINE_BYTES ? count : line + TRACE_LINE_BYTES;
    stamp(port);
    fputc(direction, trace_file);
    // Runs through all 16 columns, padding past end, so the text column stays aligned.
    for (size_t i = line; i < line + TRACE_LINE_BYTES; ++i) {
      if (i < end)
        fprintf(trace_file, " %02X", bytes[i]);
      else
        fputs("   ", trace_file);
    }
    fputs("  |", trace_file);
    for (size_t i = line; i < end; ++i)
      fputc(bytes[i] >= 0x20 && bytes[i] < 0x7F ? bytes[i] : '.', trace_file);
    fputs("|\n", trace_file);
  }
  // Flushed on each call, so the lines written survive a later crash of the program.
  fflush(trace_file);
}

void trace_event(const char* port, const char* text) {
  std::lock_guard<std::mutex> hold(trace_lock);
  if (trace_file == nullptr) return;
  stamp(port);
  fprintf(trace_file, "* %s\n", text);
  fflush(trace_file);
}
