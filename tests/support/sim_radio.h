#pragma once
// The simulated radio in the test's own process, on a pseudo-terminal that a
// program under test opens as its serial device.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdint>

#include "sim/sim.h"

namespace tq_test {

class SimRadio {
 public:
  SimRadio() = default;
  ~SimRadio() { stop(); }
  SimRadio(const SimRadio&) = delete;
  SimRadio& operator=(const SimRadio&) = delete;

  // Opens and starts the radio holding `memory` (SIM_MEMORY_SIZE bytes).
  ::testing::AssertionResult start(const SimOptions& options, const uint8_t* memory);
  // Stops and closes it; nothing when it does not run.
  void stop();

  bool serving() const { return serving_; }
  SimServer& server() { return server_; }
  // The device a program opens (the pseudo-terminal's slave side).
  const char* device() const { return server_.slave_path; }

  // Returns once the radio has obeyed everything sent to it (idle twice: a
  // chunk just read may still be on its way to the radio).
  void settle();
  // The counts (and, when `memory` is given, the memory) once settled.
  SimStats stats(uint8_t* memory = nullptr);

  // Line settings no program would choose (2400 baud, parity), so that a
  // device left as the program set it shows; *settings gets them as the
  // device reports them.
  void unusual_line_settings(termios* settings);
  // The device's line settings are `before` again.
  void expect_line_settings(const termios& before);

 private:
  SimServer server_{};
  bool serving_ = false;
};

}  // namespace tq_test
