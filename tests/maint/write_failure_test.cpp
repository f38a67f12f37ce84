// A radio that answers a screen's read and then falls silent: the write's
// handshake fails, its message waits for a key, nothing is written.
#include "maint/calibration.h"
#include "maint/tracking.h"
#include "tests/maint/fixture.h"

using namespace maint_keys;

namespace {

struct WriteFailure {
  const char* name;
  uint8_t type_range;
  long reads;            // read commands of the screen's own read
  int (*screen)();
  std::vector<int> keys;   // the last-but-one key closes the failure's message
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
    ::testing::Values(
        WriteFailure{"Tracking", 0x19, 4, tracking_screen, {F(5), F(1), F(10), F(10)}, 1,
                     "Error - Check Connections.  Recycle power on radio."},
        WriteFailure{"Talkaround", 0x2A, 4, tracking_screen, {F(5), F(1), F(10), F(10)}, 1,
                     "Check connections.  Recycle power on radio"},
        WriteFailure{"Initialize", 0x21, 1, initialize_screen, {F(5), F(10), F(10)}, 1,
                     "Error - Check Connections. Recycle power on radio."},
        WriteFailure{"Calibration", 0x14, 4, calibration_screen, {F(1), F(10)}, 1,
                     " Error - Check Connections.  Recycle power on radio."}),
    [](const ::testing::TestParamInfo<WriteFailure>& param_info) { return param_info.param.name; });

}  // namespace

namespace {

class MissingDevice : public MaintRadio,
                      public ::testing::WithParamInterface<std::pair<const char*, int (*)()>> {};

TEST_P(MissingDevice, SaysSoAndReturnsToTheMenu) {
  start(patterned_memory(0x14));
  setenv("TQ_COM1", "/nonexistent/tq-com1", 1);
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
