// The Initialize screen against the simulated radio.
#include "tests/maint/fixture.h"

using namespace maint_keys;

namespace {

class InitializeScreen : public MaintRadio {
 protected:
  // Type form window (5, 0); range form window (5, 39).
  static constexpr int TYPE_ROW[4] = {4, 6, 8, 10};
  static int range_row(int code) { return code < 2 ? 3 + code : code < 10 ? 3 + code : 13; }

  static unsigned header_sum(const std::vector<uint8_t>& m) {
    unsigned sum = 0;
    for (int i = 0; i <= 67; i++) sum += m[i];
    return sum & 0xFF;
  }
};

TEST_F(InitializeScreen, OpensOnTheRadiosTypeAndRange) {
  start(patterned_memory(0x21));
  // No keys: the run ends through the Esc that exhausted input gives.
  EXPECT_EQ(initialize_screen(), 1);
  int row, column;
  term_headless_cursor(&row, &column);
  EXPECT_EQ(row, 5 + TYPE_ROW[1]);
  EXPECT_EQ(column, 10);
  EXPECT_EQ(shown_at(5 + TYPE_ROW[1], 10, 19), "LOM System (16 Key)");
  EXPECT_EQ(term_headless_attr(5 + TYPE_ROW[1], 10), 0x60);  // being edited
  EXPECT_EQ(shown_at(5 + range_row(1), 39 + 17, 9), "150 - 174");
  EXPECT_EQ(term_headless_attr(5 + range_row(1), 39 + 17), 0x6E);
  EXPECT_EQ(term_headless_attr(5 + range_row(0), 39 + 17), 0x0E);
  EXPECT_TRUE(radio_log("G1").empty());
  expect_clean_exit();
}

TEST_F(InitializeScreen, UpWrapsToTheTopRangeAndWritesThreeFrames) {
  std::vector<uint8_t> before = patterned_memory(0x40);
  start(before);
  // F1 to the range form, Up from "136 - 160", F5 writes; F10 there leaves
  // the whole screen, so the F5 after it never reaches a form.
  keys({F(1), UP, F(5), F(10), F(5)});
  EXPECT_EQ(initialize_screen(), 1);

  std::vector<uint8_t> after = radio_memory();
  EXPECT_EQ(after[0], 0x4A);
  EXPECT_EQ(header_sum(after), 0u);
  for (int i = 1; i <= 66; i++) EXPECT_EQ(after[i], before[i]) << "byte " << i;
  for (int i = 68; i < IMAGE_SIZE; i++) ASSERT_EQ(after[i], before[i]) << "byte " << i;
  std::vector<std::string> expected = {"G1 20 0000 len=72", "G1 20 0020 len=72",
                                       "G1 04 0040 len=16"};
  EXPECT_EQ(radio_log("G1"), expected);
  EXPECT_EQ(radio_log("G9").size(), 2u);  // after the read and after the write
  expect_clean_exit();
}

TEST_F(InitializeScreen, DownWrapsToTheBottomRange) {
  start(patterned_memory(0x4A));
  keys({F(1), DOWN, F(5), F(10)});
  EXPECT_EQ(initialize_screen(), 1);
  EXPECT_EQ(radio_memory()[0], 0x40);
}

TEST_F(InitializeScreen, F1InTheRangeFormGoesBackToTheTypeForm) {
  start(patterned_memory(0x10));
  // Back in the type form Down moves to "LOM System (16 Key)"; F5 takes the
  // type of the field the cursor is in.
  keys({F(1), F(1), DOWN, F(5), F(10)});
  EXPECT_EQ(initialize_screen(), 1);
  EXPECT_EQ(radio_memory()[0], 0x20);
  expect_clean_exit();
}

// The type written is that of the type field the cursor last left: F1 does
// not leave it, so moving to another type and going straight to the range
// form keeps the type the cursor left before; F5 in the type form takes the
// field the cursor is in.
struct LastLeftCase {
  const char* what;
  std::vector<int> keys;
  int byte;
};

class InitializeLastLeft : public MaintRadio, public ::testing::WithParamInterface<LastLeftCase> {};

TEST_P(InitializeLastLeft, WritesTheTypeOfTheFieldLastLeft) {
  start(patterned_memory(0x21));
  const std::vector<int>& moves = GetParam().keys;
  term_headless_feed(moves.data(), static_cast<int>(moves.size()));
  EXPECT_EQ(initialize_screen(), 1);
  EXPECT_EQ(radio_memory()[0], GetParam().byte) << GetParam().what;
  expect_clean_exit();
}

INSTANTIATE_TEST_SUITE_P(
    Moves, InitializeLastLeft,
    ::testing::Values(LastLeftCase{"F5 in the range form", {DOWN, DOWN, F(1), F(5), F(10)}, 0x31},
                      LastLeftCase{
                          "F5 back in the type form", {DOWN, DOWN, F(1), F(1), F(5), F(10)}, 0x41}),
    [](const ::testing::TestParamInfo<LastLeftCase>& param) {
      return param.index == 0 ? std::string("RangeForm") : std::string("TypeForm");
    });

class InitializeInvalidByte : public MaintRadio, public ::testing::WithParamInterface<int> {};

TEST_P(InitializeInvalidByte, OpensOnTheFirstTypeAndRangeAfterAMessage) {
  start(patterned_memory(static_cast<uint8_t>(GetParam())));
  // The first F5 only closes the message; the second programs the selection.
  keys({F(5), F(5), F(10)});
  EXPECT_EQ(initialize_screen(), 1);
  EXPECT_EQ(radio_memory()[0], 0x10);
  EXPECT_EQ(radio_log("G1").size(), 3u);
  EXPECT_TRUE(seen("The radio's type and frequency range are not valid."));
  EXPECT_EQ(term_headless_keys_left(), 0);
  expect_clean_exit();
}

// Type nibble 0 or above 4, range nibble above 10.
INSTANTIATE_TEST_SUITE_P(Bytes, InitializeInvalidByte, ::testing::Values(0x0F, 0x05, 0x5C, 0x1B));

TEST_F(InitializeScreen, SilentRadioShowsItsMessageAndWritesNothing) {
  start(patterned_memory(0x21), true);
  keys({ENTER});
  EXPECT_EQ(initialize_screen(), 0);
  EXPECT_TRUE(shown("Error - Check Connections. Recycle power on radio."));
  EXPECT_TRUE(radio_log("G1").empty());
  expect_clean_exit();
}

}  // namespace
