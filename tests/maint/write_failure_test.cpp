// A radio that answers a screen's read and then falls silent: the write's
// handshake fails, its message waits for a key, nothing is written.
#include <chrono>
#include <thread>

#include "maint/calibration.h"
#include "maint/tracking.h"
#include "tests/maint/fixture.h"

using namespace maint_keys;

namespace {

struct WriteFailure {
  const char* name;
  uint8_t type_range;
  long reads;  // read commands of the screen's own read
  int (*screen)();
  std::vector<int> keys;  // the last-but-one key closes the failure's message
  int result;
  const char* message;
};

class SilentBeforeWrite : public MaintRadio, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(SilentBeforeWrite, ShowsItsMessageAndWritesNothing) {
  const WriteFailure& c = GetParam();
  start(patterned_memory(c.type_range), false, 0, c.reads);
  term_headless_feed(c.keys.data(), static_cast<int>(c.keys.size()));
  EXPECT_EQ(c.screen(), c.result);
  // Without the message box the screen would have ended one key earlier.
  EXPECT_EQ(term_headless_keys_left(), 0);
  EXPECT_TRUE(seen(c.message));
  EXPECT_TRUE(radio_log("G1").empty());
  expect_clean_exit();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SilentBeforeWrite,
    ::testing::Values(WriteFailure{"Tracking",
                                   0x19,
                                   4,
                                   tracking_screen,
                                   {F(5), F(1), F(10), F(10)},
                                   1,
                                   "Error - Check Connections.  Recycle power on radio."},
                      WriteFailure{"Talkaround",
                                   0x2A,
                                   4,
                                   tracking_screen,
                                   {F(5), F(1), F(10), F(10)},
                                   1,
                                   "Check connections.  Recycle power on radio"},
                      WriteFailure{"Initialize",
                                   0x21,
                                   1,
                                   initialize_screen,
                                   {F(5), F(10), F(10)},
                                   1,
                                   "Error - Check Connections. Recycle power on radio."},
                      WriteFailure{"Calibration",
                                   0x14,
                                   4,
                                   calibration_screen,
                                   {F(1), F(10)},
                                   1,
                                   " Error - Check Connections.  Recycle power on radio."}),
    [](const ::testing::TestParamInfo<WriteFailure>& param_info) { return param_info.param.name; });

// The radio takes a frame without storing it: the read-back shows it, and
// the screen says so instead of going back to the menu as if written.
class DroppedFrame : public MaintRadio, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(DroppedFrame, IsToldNotSilent) {
  const WriteFailure& c = GetParam();
  // A whole-memory write (reads 0) differs from the patterned radio
  // anyway; its first frame is lost from the start, and the line unpaced
  // for its read-back of 6144 bytes.
  start(patterned_memory(c.type_range), false, c.reads ? 1200 : 0);
  pthread_mutex_lock(&server_.lock);
  server_.radio.options.drop_write = c.reads ? 0 : 1;
  pthread_mutex_unlock(&server_.lock);
  // Once the screen has read the radio, what it is about to write differs
  // from what the radio holds, and its first frame is lost.
  std::thread watch;
  if (c.reads)
    watch = std::thread([this, &c] {
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (std::chrono::steady_clock::now() < until) {
        pthread_mutex_lock(&server_.lock);
        const bool done = server_.radio.stats.reads >= c.reads;
        if (done) {
          server_.radio.options.drop_write = 1;
          for (int i = 0; i < SIM_MEMORY_SIZE; i++) server_.radio.memory[i] ^= 0x01;
        }
        pthread_mutex_unlock(&server_.lock);
        if (done) return;
        std::this_thread::yield();
      }
    });
  term_headless_feed(c.keys.data(), static_cast<int>(c.keys.size()));
  EXPECT_EQ(c.screen(), c.result);
  EXPECT_EQ(term_headless_keys_left(), 0);
  if (watch.joinable()) watch.join();
  EXPECT_TRUE(seen("Verify Failed"));
  EXPECT_FALSE(radio_log("G1").empty());
  expect_clean_exit();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DroppedFrame,
    ::testing::Values(
        WriteFailure{"Tracking", 0x19, 4, tracking_screen, {F(5), F(1), F(10), F(10)}, 1, nullptr},
        WriteFailure{
            "Talkaround", 0x2A, 4, tracking_screen, {F(5), F(1), F(10), F(10)}, 1, nullptr},
        WriteFailure{"Initialize", 0x21, 1, initialize_screen, {F(5), F(10), F(10)}, 1, nullptr},
        WriteFailure{"Calibration", 0x14, 0, calibration_screen, {F(1), F(10)}, 1, nullptr}),
    [](const ::testing::TestParamInfo<WriteFailure>& param_info) { return param_info.param.name; });

}  // namespace

namespace {

class MissingDevice : public MaintRadio,
                      public ::testing::WithParamInterface<std::pair<const char*, int (*)()>> {};

TEST_P(MissingDevice, SaysSoAndReturnsToTheMenu) {
  start(patterned_memory(0x14));
  setenv("TQ_COM1", "/nonexistent/tq-com1", 1);
  maint_use_port(1);  // resolved once, as radmaint does at start-up
  keys({ENTER});
  EXPECT_EQ(GetParam().second(), 0);
  EXPECT_TRUE(seen("Failed to initialize Comm Port."));
  EXPECT_EQ(term_headless_keys_left(), 0);
  expect_clean_exit();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, MissingDevice,
    ::testing::Values(std::make_pair("Tracking", tracking_screen),
                      std::make_pair("Initialize", initialize_screen),
                      std::make_pair("Calibration", calibration_screen)),
    [](const ::testing::TestParamInfo<std::pair<const char*, int (*)()>>& param_info) {
      return std::string(param_info.param.first);
    });

}  // namespace
