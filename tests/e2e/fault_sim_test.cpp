// The simulated radio's faults that the fault runs rely on: what each does to
// the replies, and a radio that vanishes taking its device with it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "sim/sim.h"

namespace {

std::string replies(SimRadio& radio) {
  std::string out(reinterpret_cast<const char*>(radio.output + radio.output_start),
                  size_t(radio.output_end - radio.output_start));
  radio.output_start = radio.output_end = 0;
  return out;
}

TEST(SimFaults, RepliesAsEachFaultMakesThem) {
  struct Case {
    const char* what;
    void (*set)(SimOptions&);
    std::string input;
    std::string expected;  // replies, the prompts included
    int vanished;
    int hold_due;
  } cases[] = {
      {"the 2nd reply character lost", [](SimOptions& o) { o.drop_at = 2; }, "WG2", ">000", 0, 0},
      {"a stray byte before the 1st", [](SimOptions& o) { o.noise_at = 1; }, "WG2",
       ">\xFF"
       "0100",
       0, 0},
      // Gone after 3 characters: later commands and wake-ups get nothing.
      {"vanishes after 3", [](SimOptions& o) { o.vanish_after = 3; }, "WG2WG2", ">010", 1, 0},
      {"vanishes before any reply", [](SimOptions& o) { o.vanish_after = 0; }, "WG2", ">", 1, 0},
      {"vanishes on the 1st write", [](SimOptions& o) { o.vanish_at_write = 1; }, "WG1010000AAG2",
       ">", 1, 0},
      // (a wake-up drops the prompt not yet sent)
      {"holds the line from the 2nd prompt", [](SimOptions& o) { o.hold_from_prompt = 2; }, "WG9W",
       ">", 0, 1},
  };
  uint8_t memory[SIM_MEMORY_SIZE] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimOptions options;
    sim_default_options(&options);
    c.set(options);
    SimRadio radio;
    sim_init(&radio, &options, memory);
    sim_receive(&radio, reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size());
    EXPECT_EQ(replies(radio), c.expected);
    EXPECT_EQ(radio.vanished, c.vanished);
    EXPECT_EQ(radio.hold_due, c.hold_due);
    EXPECT_EQ(radio.memory[0], 0) << "a frame it vanished on is not stored";
    sim_finish(&radio);
  }
}

// The program's side sees a hang-up once it has read what came before, and
// the device path is gone, as when a USB adapter is pulled out.
TEST(SimFaults, VanishedRadioHangsUpAndItsDeviceGoes) {
  SimOptions options;
  sim_default_options(&options);
  options.baud = 0;
  options.vanish_after = 4;
  uint8_t memory[SIM_MEMORY_SIZE] = {};
  SimServer server;
  ASSERT_EQ(sim_server_open(&server, &options, memory), 1);
  ASSERT_EQ(sim_server_start(&server), 1);
  const std::string path = server.slave_path;
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "WG2", 3), 3);

  std::string got;
  bool hung_up = false;
  for (int i = 0; i < 200 && !hung_up; i++) {
    pollfd entry{fd, POLLIN, 0};
    poll(&entry, 1, 20);
    char buffer[16];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, size_t(n));
    if (n == 0 || (n < 0 && errno != EAGAIN)) hung_up = true;
  }
  EXPECT_EQ(got, ">0100") << "everything before the hang-up arrives";
  EXPECT_TRUE(hung_up);
  struct stat info {};
  EXPECT_NE(stat(path.c_str(), &info), 0) << path << " still there";
  close(fd);
  sim_server_close(&server);
}

}  // namespace
