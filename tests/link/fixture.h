#pragma once
// A simulated radio on a pseudo-terminal as COM1, with message boxes as
// lines on standard error so that tests can read them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "link/comm.h"
#include "platform/term.h"
#include "sim/sim.h"
#include "tests/support/com_port.h"

// Messages shown while `body` runs, one line each.
template <typename Body>
std::string messages_of(Body body) {
  testing::internal::CaptureStderr();
  body();
  return testing::internal::GetCapturedStderr();
}

class SimRadioTest : public ::testing::Test {
 protected:
  SimServer server{};
  bool opened = false;

  void SetUp() override { term_select(TERM_LINE); }

  // Starts the radio with `options` (defaults when null) and `memory`
  // (zeros when null) and opens COM1 on it.
  void start(const SimOptions* options = nullptr, const uint8_t* memory = nullptr) {
    SimOptions defaults;
    sim_default_options(&defaults);
    defaults.baud = 0;
    static uint8_t zeros[SIM_MEMORY_SIZE];
    ASSERT_EQ(sim_server_open(&server, options ? options : &defaults, memory ? memory : zeros), 1);
    ASSERT_EQ(sim_server_start(&server), 1);
    opened = true;
    setenv("TQ_COM1", server.slave_path, 1);
    ASSERT_NE(tq_test::com_open(1), nullptr);
  }

  static SimOptions unpaced() {
    SimOptions options;
    sim_default_options(&options);
    options.baud = 0;
    return options;
  }

  SimStats stats() {
    sim_server_wait_idle(&server, 2000);
    SimStats s{};
    sim_server_snapshot(&server, nullptr, &s);
    return s;
  }

  void TearDown() override {
    if (tq_test::com_ports[0].fd >= 0) comm_close(tq_test::com_ports[0]);
    if (opened) sim_server_close(&server);
    unsetenv("TQ_COM1");
  }
};

// A bare pseudo-terminal whose master side the test drives by hand.
struct RawPeer {
  int master = -1;
  std::string slave;

  bool open_pair();
  void close_pair();
  // Writes all of `bytes`.
  void send(const std::string& bytes) const;
  // Reads exactly `count` bytes, waiting up to `timeout_ms` for each piece;
  // fewer when the time ran out.
  std::string receive(size_t count, int timeout_ms = 2000) const;
};
