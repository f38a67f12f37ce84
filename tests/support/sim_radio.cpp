/*
 * Runs the simulated radio's server inside the test program, with serving_ telling whether it is
 * open and started. Tests start it, talk to its terminal device, then read its counts or compare
 * the line settings.
 */
#include "tests/support/sim_radio.h"

#include <unistd.h>

namespace tq_test {

::testing::AssertionResult SimRadio::start(const SimOptions& options, const uint8_t* memory) {
  stop();
  if (sim_server_open(&server_, &options, memory) != 1)
    return ::testing::AssertionFailure() << "the simulated radio did not open";
  if (sim_server_start(&server_) != 1) {
    // Undoes the open; serving_ is still false, so stop() will not close it again.
    sim_server_close(&server_);
    return ::testing::AssertionFailure() << "the simulated radio did not start";
  }
  serving_ = true;
  return ::testing::AssertionSuccess();
}

void SimRadio::stop() {
  if (!serving_) return;
  sim_server_stop(&server_);
  sim_server_close(&server_);
  serving_ = false;
}

void SimRadio::settle() {
  sim_server_wait_idle(&server_, 1000);
  // Characters may still be on their way when the server first looks idle, so it is asked again
  // after 50 ms.
  usleep(50000);
  sim_server_wait_idle(&server_, 1000);
}

SimStats SimRadio::stats(uint8_t* memory) {
  SimStats s{};
  settle();
  sim_server_snapshot(&server_, memory, &s);
  return s;
}

void SimRadio::unusual_line_settings(termios* settings) {
  ASSERT_EQ(tcgetattr(server_.slave_fd, settings), 0);
  cfsetispeed(settings, B2400);
  cfsetospeed(settings, B2400);
  settings->c_cflag |= PARENB;
  ASSERT_EQ(tcsetattr(server_.slave_fd, TCSANOW, settings), 0);
  // Read back because the terminal may not take over every setting as asked; later comparisons
  // need what it really holds.
  ASSERT_EQ(tcgetattr(server_.slave_fd, settings), 0);
}

void SimRadio::expect_line_settings(const termios& before) {
  termios after{};
  ASSERT_EQ(tcgetattr(server_.slave_fd, &after), 0);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

}  // namespace tq_test
