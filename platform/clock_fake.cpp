// The fake clock for tests: time moves only when a sleep or
// clock_fake_advance moves it, so pauses cost no real time.
#include "platform/clock.h"

#include <atomic>

namespace {
std::atomic<int64_t> fake_now{0};
std::atomic<int64_t> fake_slept{0};
}  // namespace

int64_t clock_milliseconds() { return fake_now.load(); }

int64_t clock_hundredths() { return fake_now.load() / 10; }

void clock_sleep_ms(int32_t milliseconds) {
  if (milliseconds <= 0) return;
  fake_now += milliseconds;
  fake_slept += milliseconds;
}

void clock_sleep(int32_t hundredths) {
  if (hundredths <= 0) return;
  clock_sleep_ms(hundredths * 10);
}

void clock_fake_advance(int64_t milliseconds) { fake_now += milliseconds; }

int64_t clock_fake_slept() { return fake_slept.load(); }

void clock_fake_reset() {
  fake_now = 0;
  fake_slept = 0;
}
