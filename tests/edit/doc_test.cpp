// The document under edit: every change one undo step, refusals that change
// nothing, rows moved within and between modes, and the radio's limits.
#include "edit/doc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/bits.h"
#include "text/channel.h"
#include "text/layout.h"
#include "text/text.h"
#include "text/value.h"

namespace {

// Each test starts from a freshly loaded copy of the example text, opened into doc, and drives it
// through the edit_ functions. Most edits report a refusal by returning false and leaving its
// message in the shared error string, which the next refusal is expected to replace. Results are
// checked through the text form of a cell, or byte by byte against an earlier copy of the
// personality.
class EditDocTest : public ::testing::Test {
 protected:
  EditDoc doc;
  std::string error;

  void SetUp() override {
    PersonalityFile pf;
    PersonalitySource source;
    ASSERT_TRUE(personality_source_load(
        (std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.txt").c_str(), pf, source));
    edit_open(&doc, pf);
  }
  std::string cell(int mode, int channel, int key) const {
    return text_channel_cell(*personality_channel(doc.pf, mode, channel), 1, key);
  }
  bool same(const PersonalityFile& a, const PersonalityFile& b) const {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
};

TEST_F(EditDocTest, EveryChangeIsOneStepAndARefusalIsNone) {
  const PersonalityFile opened = doc.pf;
  ASSERT_TRUE(edit_set_cell(&doc, 2, 3, CK_RX, "155.19", &error)) << error;
  ASSERT_TRUE(edit_set_cell(&doc, 2, 3, CK_TX_GUARD, "025", &error)) << error;
  EXPECT_TRUE(edit_modified(doc));
  EXPECT_FALSE(edit_set_cell(&doc, 2, 3, CK_RX, "150.0031", &error));
  EXPECT_EQ(error, "mode 2 channel 3: rx = 150.0031 MHz is off the raster of range 1 (steps of 1.25 kHz)");
  // The same value again changes nothing and is no step.
  ASSERT_TRUE(edit_set_cell(&doc, 2, 3, CK_RX, "155.19000", &error));
  // Four calls but two steps: the refused 150.0031 and the repeated 155.19, though spelled with
  // more zeros, add nothing.
  EXPECT_EQ(doc.undo.size(), 2u);

  ASSERT_TRUE(edit_undo(&doc));
  // Only the newest step is taken back, so the guard returns to the example's 023 while rx keeps
  // its new value.
  EXPECT_EQ(cell(2, 3, CK_TX_GUARD), "023");
  EXPECT_EQ(cell(2, 3, CK_RX), "155.19000");
  ASSERT_TRUE(edit_redo(&doc));
  EXPECT_EQ(cell(2, 3, CK_TX_GUARD), "025");
  ASSERT_TRUE(edit_undo(&doc));
  ASSERT_TRUE(edit_undo(&doc));
  // The redo put the guard step back, so two undos empty the list again and a third has nothing to
  // take.
  EXPECT_FALSE(edit_undo(&doc));
  EXPECT_TRUE(same(doc.pf, opened));
  EXPECT_FALSE(edit_modified(doc));  // back where it was saved

  // A column set for a block: all of it, or nothing when one row refuses.
  ASSERT_TRUE(edit_set_column(&doc, 1, 2, 4, CK_CCT, "90", &error)) << error;
  // Channels 2 to 4 are set inclusively, so three cells of "90" join to "909090"; channel 1 keeps
  // 60.
  EXPECT_EQ(cell(1, 2, CK_CCT) + cell(1, 3, CK_CCT) + cell(1, 4, CK_CCT), "909090");
  EXPECT_EQ(cell(1, 1, CK_CCT), "60");
  const PersonalityFile before = doc.pf;
  const size_t steps = doc.undo.size();
  EXPECT_FALSE(edit_set_column(&doc, 1, 1, 6, CK_KEY, "9", &error));
  EXPECT_EQ(error, "mode 1 channel 1: key = 9 is not allowed (0 to 7)");
  EXPECT_TRUE(same(doc.pf, before));
  // Equal bytes alone would not reveal an empty undo step left behind by the refusal, so the count
  // is compared too.
  EXPECT_EQ(doc.undo.size(), steps);
}

TEST_F(EditDocTest, RowsMoveWithinAndBetweenModes) {
  const int mode1 = edit_channel_count(doc, 1);
  // The rows are held by value, so they stay usable below after the document has changed.
  const auto rows = edit_rows(doc, 2, 3, 3);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(edit_insert_rows(&doc, 1, 2, rows, &error)) << error;  // before channel 2
  EXPECT_EQ(edit_channel_count(doc, 1), mode1 + 1);
  EXPECT_EQ(cell(1, 2, CK_NAME), "EMS 2");
  EXPECT_EQ(cell(1, 3, CK_NAME), "FG 1");

  ASSERT_TRUE(edit_move_row(&doc, 1, 2, -1));
  EXPECT_EQ(cell(1, 1, CK_NAME), "EMS 2");
  EXPECT_FALSE(edit_move_row(&doc, 1, 1, -1));

  // Takes out the inserted EMS 2 and the original first channel, now second: mode1 + 1 - 2 leaves
  // mode1 - 1.
  ASSERT_TRUE(edit_delete_rows(&doc, 1, 1, 2, &error)) << error;
  EXPECT_EQ(cell(1, 1, CK_NAME), "FG 1");
  EXPECT_EQ(edit_channel_count(doc, 1), mode1 - 1);
  EXPECT_FALSE(edit_delete_rows(&doc, 1, 1, edit_channel_count(doc, 1), &error));
  EXPECT_EQ(error, "a mode keeps at least one channel (remove the mode instead)");

  // 74 in all: the 75th row is refused with nothing changed.
  const int total = personality_total_channels(doc.pf);
  // Fills the radio exactly: with a total of 70, for example, four copies go in. The next insert
  // goes to mode 3 to show that the limit spans modes.
  std::vector<PersonalityChannel> many(size_t(74 - total), rows[0]);
  ASSERT_TRUE(edit_insert_rows(&doc, 2, 1, many, &error)) << error;
  const PersonalityFile full = doc.pf;
  EXPECT_FALSE(edit_insert_rows(&doc, 3, 1, rows, &error));
  EXPECT_EQ(error, "the radio holds at most 74 channels in all (there are 74)");
  EXPECT_TRUE(same(doc.pf, full));
}

TEST_F(EditDocTest, RemovingAModeMovesTheLaterModesAndTheirOptionsUp) {
  ASSERT_EQ(edit_mode_count(doc), 4);
  TextValueName dtmf;
  ASSERT_TRUE(text_value_find("modes.dtmf.3", &dtmf));
  // Modes 3 and 2 get opposite values, so a true under modes.dtmf.2 after the removal must have
  // moved up from mode 3.
  ASSERT_TRUE(edit_set_option(&doc, "modes.dtmf.3", "true", &error)) << error;
  ASSERT_TRUE(edit_set_option(&doc, "modes.dtmf.2", "false", &error)) << error;
  const std::string third = cell(3, 1, CK_NAME);
  ASSERT_TRUE(edit_remove_mode(&doc, 2, &error)) << error;
  EXPECT_EQ(edit_mode_count(doc), 3);
  EXPECT_EQ(cell(2, 1, CK_NAME), third);
  ASSERT_TRUE(text_value_find("modes.dtmf.2", &dtmf));
  EXPECT_EQ(text_value_get(doc.pf, dtmf), "true");
  ASSERT_TRUE(text_value_find("modes.dtmf.4", &dtmf));
  EXPECT_EQ(text_value_get(doc.pf, dtmf), "false");

  ASSERT_TRUE(edit_add_mode(&doc, "NEW", *personality_channel(doc.pf, 1, 1), &error)) << error;
  EXPECT_EQ(edit_mode_count(doc), 4);
  // Nine characters, counting the space, is one over the limit.
  EXPECT_FALSE(edit_rename_mode(&doc, 4, "TOO LONG!", &error));
  EXPECT_EQ(error, "mode 4 name = \"TOO LONG!\" is too long (at most 8 characters)");
  // Removal runs from the last mode down because later modes are renumbered: going up from 2, the
  // third removal would ask for mode 4 with only two left.
  for (int m = 4; m > 1; m--) ASSERT_TRUE(edit_remove_mode(&doc, m, &error)) << error;
  EXPECT_FALSE(edit_remove_mode(&doc, 1, &error));
  EXPECT_EQ(error, "a personality keeps at least one mode");
}

}  // namespace
