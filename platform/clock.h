#pragma once
// Monotonic time for the link's waits and pauses. Two sources exist with the
// same symbols: clock_real.cpp (in tq_platform_sys) and clock_fake.cpp (the
// object library tq_platform_clock_fake, which tests link to replace it).

#include <cstdint>

// Monotonic time in milliseconds since an arbitrary start; never goes back.
int64_t clock_milliseconds();

// Monotonic time in hundredths of a second; differences of two readings are
// exact for any interval of a program's life (no wrap at the minute).
int64_t clock_hundredths();

// Sleeps for at least `hundredths` hundredths of a second (nothing for <= 0).
void clock_sleep(int32_t hundredths);

// Sleeps for at least `milliseconds` milliseconds (nothing for <= 0).
void clock_sleep_ms(int32_t milliseconds);

// Fake source only: moves the fake time forward by `milliseconds`.
void clock_fake_advance(int64_t milliseconds);

// Fake source only: total milliseconds slept through clock_sleep*() since
// the start or the last clock_fake_reset().
int64_t clock_fake_slept();

// Fake source only: sets the fake time and the slept total back to 0.
void clock_fake_reset();
