// The stand-by and warning texts of the service screens that write to the
// radio, exactly as the user must read them, from the read to the write.
#include "maint/calibration.h"
#include "maint/initialize.h"
#include "maint/tracking.h"
#include "tests/maint/fixture.h"

using namespace maint_keys;

namespace {

// A text at its row and column of the screen.
struct Placed {
  // Zero-based, like the column: seen_at() multiplies it by the row width with nothing subtracted,
  // so row 0 is the top line.
  int row;
  int column;
  const char* text;
};

// One case of the suite: which radio to simulate, which screen to run, the keys for it and what
// must have been displayed on the way.
struct ScreenTexts {
  // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
  // underscores, as GoogleTest demands.
  const char* name;
  // Handed to patterned_memory(). The low digit is the range: 0x19 is range nine, and 0x2A is
  // range ten, which gets the talkaround form.
  uint8_t type_range;
  int (*screen)();
  // Must match what the screen reads exactly, since a leftover key fails the test. Tracking takes
  // F5, F1 and F10; Calibration ends after F1 alone.
  std::vector<int> keys;           // through the confirmation to the write, and out
  std::vector<const char*> boxes;  // message boxes shown, by their exact first line
  std::vector<const char*> texts;  // the warning form's lines, shown at some moment
  // Where the warning stands (its frame's corner at row 5, column 17): the
  // title, the first and the last line, the question and the way to say no.
  std::vector<Placed> placed = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScreenTexts. Failures then print the name, not raw bytes.
void PrintTo(const ScreenTexts& c, std::ostream* os) { *os << c.name; }

const char* const HANDSHAKE = "Beginning radio handshake sequence.";
const char* const PREPARING = "Preparing radio personality.";
const char* const STAND_BY = "Please Stand By.";

// Shared by the Tracking and Talkaround cases: the form differs with the range, the warning does
// not.
const std::vector<const char*> TRACKING_WARNING = {
    "* *   W A R N I N G   * *",
    "You are about to program the tracking",
    "data in the radio. This does not update",
    "the power, modulation, or squelch levels",
    "on each channel. In order to update each",
    "channel write a saved personality to the",
    "radio or read the personality and write",
    "it back to the radio.",
    "Are you sure?  Yes - Press F1",
    "No  - Press F2",
};

class WritingScreen : public MaintRadio, public ::testing::WithParamInterface<ScreenTexts> {
 protected:
  // True if any captured screen has the text starting exactly at its place. What follows the text
  // is not compared.
  bool seen_at(const Placed& p) const {
    const std::string text(p.text);
    for (const std::string& screen : screens_) {
      // A captured screen is one string whose rows each take TERM_COLUMNS characters plus a line
      // break. With 80 columns, row 7, column 26 is offset 7 * 81 + 26 = 593.
      if (screen.compare(size_t(p.row) * (TERM_COLUMNS + 1) + size_t(p.column), text.size(),
                         text) == 0)
        return true;
    }
    return false;
  }
};

TEST_P(WritingScreen, ShowsItsStandByAndWarningTexts) {
  const ScreenTexts& c = GetParam();
  start(patterned_memory(c.type_range));
  // The keys are queued first because the screen function returns only when the session is over.
  term_headless_feed(c.keys.data(), static_cast<int>(c.keys.size()));
  EXPECT_EQ(c.screen(), 1);
  EXPECT_EQ(term_headless_keys_left(), 0);
  for (const char* line : c.boxes) EXPECT_TRUE(box_seen(line)) << "box \"" << line << '"';
  // Looks through the whole session, because the warning is gone again by the time the screen
  // function returns.
  for (const char* text : c.texts) EXPECT_TRUE(seen(text)) << '"' << text << '"';
  for (const Placed& p : c.placed)
    EXPECT_TRUE(seen_at(p)) << p.row << "," << p.column << " \"" << p.text << '"';
  // Required of every case, so it is not repeated in the table.
  EXPECT_TRUE(seen(STAND_BY));
  // Proves that the keys got past the confirmation: a refused one leaves no G1 entry in the log.
  EXPECT_FALSE(radio_log("G1").empty()) << "the screen wrote";
  expect_clean_exit();
}

// The warning's rows follow from its text: the title on row 7, seven lines from row 9 to 9 + 6 =
// 15, then the question on 17 and the refusal on 18. Talkaround and Initialize give no places, so
// the default empty list applies.
INSTANTIATE_TEST_SUITE_P(
    Screens, WritingScreen,
    ::testing::Values(ScreenTexts{"Tracking",
                                  0x19,
                                  tracking_screen,
                                  {F(5), F(1), F(10)},
                                  {HANDSHAKE, PREPARING, "Writing tracking data to the radio"},
                                  TRACKING_WARNING,
                                  {{7, 26, "* *   W A R N I N G   * *"},
                                   {9, 20, "You are about to program the tracking"},
                                   {15, 20, "it back to the radio."},
                                   {17, 24, "Are you sure?  Yes - Press F1"},
                                   {18, 39, "No  - Press F2"}}},
                      ScreenTexts{"Talkaround",
                                  0x2A,
                                  tracking_screen,
                                  {F(5), F(1), F(10)},
                                  {HANDSHAKE, PREPARING, "Writing tracking data to the radio"},
                                  TRACKING_WARNING},
                      ScreenTexts{
                          "Calibration",
                          0x14,
                          calibration_screen,
                          {F(1)},
                          {HANDSHAKE, PREPARING, "Writing calibration data to radio"},
                          {"* *  W A R N I N G  * *", "You are about to calibrate the",
                           "radio. This action will result", "in loss of the personality within",
                           "the radio. After calibration is", "completed, use the reconfigure",
                           "option to adjust power, modulation,", "and squelch levels.",
                           "Are you sure?   Yes - Press F1", "No  - Press F2"},
                          {{7, 28, "* *  W A R N I N G  * *"},
                           {9, 23, "You are about to calibrate the"},
                           {15, 23, "and squelch levels."},
                           {17, 23, "Are you sure?   Yes - Press F1"},
                           {18, 39, "No  - Press F2"}}},
                      ScreenTexts{"Initialize",
                                  0x21,
                                  initialize_screen,
                                  {F(5), F(10)},
                                  {HANDSHAKE, "Writing initial data to the radio"},
                                  {}}),
    [](const ::testing::TestParamInfo<ScreenTexts>& param_info) { return param_info.param.name; });

}  // namespace
