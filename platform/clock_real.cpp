// The real clock: CLOCK_MONOTONIC, sleeps with nanosleep.
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

// Time is read and slept in milliseconds, and the hundredths functions convert to and from that
// unit.
int64_t clock_milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t clock_hundredths() { return clock_milliseconds() / 10; }

void clock_sleep_ms(int32_t milliseconds) {
  if (milliseconds <= 0) return;
  timespec wait{};
  wait.tv_sec = milliseconds / 1000;
  wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // A signal ends nanosleep early with the remaining time written back to wait, so repeating the
  // call sleeps only the rest.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void clock_sleep(int32_t hundredths) {
  if (hundredths <= 0) return;
  clock_sleep_ms(hundredths * 10);
}
