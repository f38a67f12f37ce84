// The Tracking Data screen against the simulated radio.
#include "maint/tracking.h"
#include "tests/maint/fixture.h"
#include "tests/support/files.h"

using namespace maint_keys;

namespace {

class TrackingScreen : public MaintRadio {};

TEST_F(TrackingScreen, RangeNineEditsAModulationPointAndWritesOneFrame) {
  std::vector<uint8_t> before = patterned_memory(0x19);
  before[6117] = 0x0A;
  start(before);
  // Field order: Pwr-High Low first. Down twice reaches TX Mod Low; "20" is
  // refused (its message waits for a key), "1F" is taken. F5 then F2 in the
  // confirmation writes nothing; F5 then F1 writes; F10 leaves.
  keys({DOWN, DOWN, '2', '0', ENTER, ENTER, '1', 'F', ENTER, F(5), F(2), F(5), F(1), F(10)});
  EXPECT_EQ(tracking_screen(), 1);
  EXPECT_EQ(term_headless_keys_left(), 0);
  EXPECT_TRUE(seen("Tx Modulation out of range  00-1F"));
  EXPECT_TRUE(seen("Are you sure?  Yes - Press F1"));

  // The tracking form (not the talkaround form) is still on the terminal:
  // window top 5, left 17; Pwr-High row 6, Low column 19.
  EXPECT_EQ(shown_at(5 + 6, 17 + 6, 8), "Pwr-High");
  EXPECT_EQ(shown_at(5 + 6, 17 + 19, 2), "0A");
  EXPECT_FALSE(shown("Talkaround"));

  SimStats stats;
  std::vector<uint8_t> after = radio_memory(&stats);
  std::vector<std::string> writes = radio_log("G1");
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], "G1 12 17E0 len=44");
  EXPECT_EQ(writes[1], "G1 01 17FF len=10") << "the name block's checksum";
  EXPECT_EQ(after[6122], 0x1F);
  EXPECT_EQ(after[6143], uint8_t(before[6143] + before[6122] - 0x1F));
  after[6122] = before[6122];
  after[6143] = before[6143];
  EXPECT_EQ(after, before) << "only the edited byte and the checksum may change";
  expect_clean_exit();
}

TEST_F(TrackingScreen, RangeTenUsesTheTalkaroundFormAndWritesThirtyOneBytes) {
  std::vector<uint8_t> before = patterned_memory(0x2A);
  start(before);
  // Last field of the form: talkaround TX Mod High (End), typed over.
  keys({TERM_SCAN + 0x4F, '0', '7', ENTER, F(5), F(1), F(10)});
  EXPECT_EQ(tracking_screen(), 1);
  EXPECT_TRUE(shown("Talkaround: (800 band radios only)"));

  std::vector<uint8_t> after = radio_memory();
  std::vector<std::string> writes = radio_log("G1");
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], "G1 1F 17E0 len=70");
  EXPECT_EQ(writes[1], "G1 01 17FF len=10");
  EXPECT_EQ(after[6142], 0x07);
  after[6142] = before[6142];
  after[6143] = before[6143];
  EXPECT_EQ(after, before);
  expect_clean_exit();
}

// After every tracking write the radio's checked areas still add up, the
// second write counting from what the first left, with the backup's memory
// (backups on) or a read of the block (off).
TEST_F(TrackingScreen, EachWriteLeavesTheNameBlockAddingUp) {
  struct Case {
    const char* what;
    uint8_t type_range;
    bool backups;
  };
  const Case cases[] = {
      {"tracking form", 0x19, false},
      {"talkaround form", 0x2A, false},
      {"tracking form, backups kept", 0x19, true},
      {"talkaround form, backups kept", 0x2A, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> memory = patterned_memory(c.type_range);
    image_seal_all(*reinterpret_cast<RadioImage*>(memory.data()));
    start(memory);
    tq_test::TempDir folder("tracking_keep.");
    if (c.backups) maint_keep_setup(BackupOptions{folder.path().c_str(), 0}, nullptr);
    keys({'5', '5', F(5), F(1), DOWN, '6', '6', F(5), F(1), F(10)});
    EXPECT_EQ(tracking_screen(), 1);
    const std::vector<uint8_t> after = radio_memory();
    EXPECT_EQ(after[6117], 0x55);
    EXPECT_EQ(after[6127], 0x66);
    const ImageCheck check = image_check(*reinterpret_cast<const RadioImage*>(after.data()));
    char areas[128];
    image_check_text(check, areas, sizeof areas);
    EXPECT_EQ(check.fails, 0) << "failing: " << areas;
    expect_clean_exit();
    TearDown();
    server_open_ = false;
  }
}

TEST_F(TrackingScreen, NoInTheConfirmationWritesNothing) {
  start(patterned_memory(0x13));
  keys({'5', '5', F(5), F(2), F(5), ESC, F(10)});
  EXPECT_EQ(tracking_screen(), 1);
  EXPECT_TRUE(radio_log("G1").empty());
  EXPECT_EQ(term_headless_keys_left(), 0);
  expect_clean_exit();
}

struct LimitCase {
  const char* text;
  bool modulation;
  int accepted;
};

class TrackingLimits : public MaintRadio, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(TrackingLimits, HandlerChecksTwoUpperCaseHexDigits) {
  start(patterned_memory(0x13));
  const LimitCase& c = GetParam();
  char value[3] = {};
  std::memcpy(value, c.text, std::strlen(c.text));
  keys({ENTER});  // the refusal's message box waits for a key
  int result = c.modulation ? tracking_check_1f(nullptr, value, value, KC_ENTER, 0)
                            : tracking_check_ff(nullptr, value, value, KC_ENTER, 0);
  EXPECT_EQ(result, c.accepted);
  if (!c.accepted) {
    EXPECT_TRUE(shown(c.modulation ? "Tx Modulation out of range  00-1F"
                                   : "Tracking Data out of range  00-FF"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackingLimits,
                         ::testing::Values(LimitCase{"1F", true, 1}, LimitCase{"20", true, 0},
                                           LimitCase{"FF", false, 1}, LimitCase{"ff", false, 0},
                                           LimitCase{"7", false, 0}, LimitCase{"", false, 0},
                                           LimitCase{"00", true, 1}));

TEST_F(TrackingScreen, SilentRadioShowsTheTransferMessageAndWritesNothing) {
  start(patterned_memory(0x13), true);
  keys({ENTER});
  EXPECT_EQ(tracking_screen(), 0);
  EXPECT_TRUE(shown("Error - Check Connections. Recycle power on radio."));
  SimStats stats;
  radio_memory(&stats);
  EXPECT_EQ(stats.writes, 0);
  EXPECT_TRUE(radio_log("G").empty());  // neither a frame nor "G9"
  expect_clean_exit();
}

}  // namespace
