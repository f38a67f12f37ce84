// The link on its own, with no screen in the program: what happens reaches
// each port's hooks, the results come back from the transfers, a stop flag
// ends a write between frames, and two ports are driven from two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "sim/sim.h"

namespace {

// The notices a port gave, as "wait|text|detail" lines.
struct Notices {
  std::vector<std::string> lines;

  static void hook(const LinkNotice& notice, void* context) {
    static_cast<Notices*>(context)->lines.push_back(std::to_string(notice.wait) + "|" +
                                                    notice.text + "|" +
                                                    (notice.detail ? notice.detail : ""));
  }
};

// A simulated radio (unpaced unless `baud` is given) on a port of the test's own.
struct Radio {
  SimServer server{};
  CommPort port;
  Notices notices;
  uint8_t memory[SIM_MEMORY_SIZE] = {};

  bool start(SimOptions options) {
    if (!sim_server_open(&server, &options, memory) || !sim_server_start(&server)) return false;
    link_set_notice(Notices::hook, &notices);
    const int opened = comm_open_device(port, server.slave_path);
    link_set_notice(nullptr, nullptr);
    return opened == 1;
  }
  ~Radio() {
    if (port.fd >= 0) comm_close(port);
    sim_server_close(&server);
  }
};

SimOptions options_with(void (*change)(SimOptions&) = nullptr) {
  SimOptions options;
  sim_default_options(&options);
  options.baud = 0;
  if (change) change(options);
  return options;
}

TEST(LinkWithoutScreen, ReadReportsToItsHooksAndReturnsItsResult) {
  Radio radio;
  for (int i = 0; i < SIM_MEMORY_SIZE; ++i) radio.memory[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(
      radio.start(options_with([](SimOptions& o) { o.revision[0] = 4, o.revision[1] = 2; })));
  int last_done = 0;
  link_set_progress(
      radio.port, [](int done, int, void* context) { *static_cast<int*>(context) = done; },
      &last_done);
  uint8_t buffer[SIM_MEMORY_SIZE] = {};
  const TransferResult read = transfer_read(buffer, SIM_MEMORY_SIZE, radio.port);
  EXPECT_EQ(read.status, SIM_MEMORY_SIZE);
  EXPECT_EQ(read.answered, 1);
  EXPECT_STREQ(read.identity.revision_text, "42");
  EXPECT_EQ(read.check.reads, 2);  // its checksums do not add up: read until two agree
  EXPECT_EQ(std::memcmp(buffer, radio.memory, sizeof buffer), 0);
  EXPECT_EQ(last_done, SIM_MEMORY_SIZE);
  const std::vector<std::string> expected = {"0|Beginning radio handshake sequence.|",
                                             "0|Reading radio personality.|"};
  EXPECT_EQ(radio.notices.lines, expected);
}

TEST(LinkWithoutScreen, FailuresAreNoticesAndResults) {
  {
    Radio silent;
    ASSERT_TRUE(silent.start(options_with([](SimOptions& o) { o.silent = 1; })));
    uint8_t buffer[SIM_MEMORY_SIZE];
    const TransferResult read = transfer_read(buffer, SIM_MEMORY_SIZE, silent.port);
    EXPECT_EQ(read.status, LINK_READ_FAILED);
    EXPECT_EQ(read.answered, 0);
    ASSERT_EQ(silent.notices.lines.size(), 2u);
    EXPECT_EQ(silent.notices.lines[1], "1|Error - Check Connections. Recycle power on radio.|");
  }
  {
    // Every read garbled differently in the header: no two agree, nothing is taken.
    Radio noisy;
    ASSERT_TRUE(noisy.start(options_with([](SimOptions& o) { o.alter_each = 10; })));
    uint8_t buffer[SIM_MEMORY_SIZE];
    const TransferResult read = transfer_read(buffer, SIM_MEMORY_SIZE, noisy.port);
    EXPECT_EQ(read.status, LINK_READ_FAILED);
    EXPECT_EQ(read.answered, 1);
    EXPECT_EQ(read.check.corrupt, 1);
    EXPECT_EQ(read.check.reads, 3);
    EXPECT_EQ(noisy.notices.lines.back(), "1|Read failed. Check Connection.|");
  }
  // A device that cannot be opened tells its reason to the port's hook.
  CommPort missing;
  Notices notices;
  link_set_notice(Notices::hook, &notices);
  EXPECT_EQ(comm_open_device(missing, "/dev/tq-no-such-device"), 0);
  link_set_notice(nullptr, nullptr);
  ASSERT_EQ(notices.lines.size(), 1u);
  EXPECT_EQ(notices.lines[0].rfind("1|Failed to initialize Comm Port.|/dev/tq-no-such-device: ", 0),
            0u)
      << notices.lines[0];
}

TEST(LinkWithoutScreen, StopFlagEndsAWriteBetweenFrames) {
  Radio radio;
  ASSERT_TRUE(radio.start(options_with()));
  std::atomic<int> stop{0};
  radio.port.hooks.stop = &stop;
  // The flag goes up as frame 50 is reported; the write stops before frame 51.
  struct Context {
    std::atomic<int>* stop;
  } context{&stop};
  link_set_progress(
      radio.port,
      [](int done, int, void* c) {
        if (done == 50 * LINK_WRITE_BLOCK) static_cast<Context*>(c)->stop->store(1);
      },
      &context);
  link_set_speed(radio.port);
  ASSERT_EQ(link_handshake(radio.port), 1);
  uint8_t image[SIM_MEMORY_SIZE];
  std::memset(image, 0x5A, sizeof image);
  const TransferResult written = link_write_image(image, radio.port);
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(written.stopped, 1);
  EXPECT_EQ(written.frames_sent, 50);
  EXPECT_TRUE(radio.notices.lines.empty());
  sim_server_wait_idle(&radio.server, 2000);
  SimStats stats{};
  sim_server_snapshot(&radio.server, nullptr, &stats);
  EXPECT_EQ(stats.writes, 50);
}

TEST(LinkWithoutScreen, TwoPortsAtOnceEachWithItsOwnRadio) {
  Radio first, second;
  std::memset(first.memory, 0x11, sizeof first.memory);
  std::memset(second.memory, 0x22, sizeof second.memory);
  ASSERT_TRUE(first.start(options_with()));
  ASSERT_TRUE(second.start(options_with()));
  uint8_t got_first[SIM_MEMORY_SIZE] = {}, got_second[SIM_MEMORY_SIZE] = {};
  TransferResult one = {}, two = {};
  std::thread a([&] { one = transfer_read(got_first, SIM_MEMORY_SIZE, first.port); });
  std::thread b([&] { two = transfer_read(got_second, SIM_MEMORY_SIZE, second.port); });
  a.join();
  b.join();
  EXPECT_EQ(one.status, SIM_MEMORY_SIZE);
  EXPECT_EQ(two.status, SIM_MEMORY_SIZE);
  EXPECT_EQ(std::memcmp(got_first, first.memory, SIM_MEMORY_SIZE), 0);
  EXPECT_EQ(std::memcmp(got_second, second.memory, SIM_MEMORY_SIZE), 0);
}

}  // namespace
