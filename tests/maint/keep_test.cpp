// radmaint keeps the radio's whole memory before each service write: the
// backup is what the radio held, a write without its backup does not
// happen, and radwrite --image brings a calibrated radio's personality back.
#include <set>

#include "backup/history.h"
#include "tests/maint/fixture.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

using namespace maint_keys;

namespace {

class KeepScreen : public MaintRadio {
 protected:
  tq_test::TempDir tmp{"maint_keep."};
  std::string backups;

  // The radio's memory with a serial number, and backups into the test's
  // folder (after start(), which turns them off).
  void start_keeping(std::vector<uint8_t>& memory, const std::string& folder) {
    ASSERT_TRUE(tmp.ok());
    std::memcpy(memory.data() + IMAGE_SERIAL_NUMBER, "MT-7\0\0\0\0\0\0\0\0",
                IMAGE_SERIAL_NUMBER_SIZE);
    start(memory);
    backups = folder;
    maint_keep_setup(BackupOptions{backups.c_str(), 0}, nullptr);
  }

  std::vector<std::string> kept() const { return tq_test::directory_names(backups + "/MT-7"); }

  std::vector<HistoryRow> rows() const {
    std::vector<HistoryRow> out;
    std::string message;
    EXPECT_EQ(history_list(backups, {}, &out, &message), 1) << message;
    return out;
  }
};

TEST_F(KeepScreen, TrackingWriteKeepsTheMemoryItReplaces) {
  std::vector<uint8_t> before = patterned_memory(0x19);
  start_keeping(before, tmp / "backups");
  keys({'5', '5', F(5), F(1), F(10)});
  EXPECT_EQ(tracking_screen(), 1);

  // The whole memory read on the awake radio, then the frame, then "G9".
  const std::vector<std::string> log = radio_log();
  size_t wake = log.size();
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i] == "wake") wake = i;  // the write's own handshake
  // The memory's areas do not add up: the checked read takes it once two
  // reads agree.
  ASSERT_LE(wake + 5, log.size()) << ::testing::PrintToString(log);
  const std::vector<std::string> write(log.begin() + static_cast<long>(wake),
                                       log.begin() + static_cast<long>(wake) + 5);
  EXPECT_EQ(write, (std::vector<std::string>{"wake", "prompt", "G7", "G7", "G1 12 17E0 len=44"}))
      << ::testing::PrintToString(log);
  EXPECT_EQ(log.back(), "G9");
  const std::vector<std::string> names = kept();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NE(names[0].find("-radmaint.img"), std::string::npos);
  const std::string backup = backups + "/MT-7/" + names[0];
  EXPECT_TRUE(tq_test::read_text(backup) == std::string(before.begin(), before.end()));

  const std::vector<HistoryRow> history = rows();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].operation, "tracking");
  EXPECT_EQ(history[0].backup, backup);
  EXPECT_EQ(history[0].outcome, "written to the radio");
  EXPECT_EQ(history[0].radio_state, "holds the image written (read back)")
      << "the frames were read back";
  expect_clean_exit();
}

TEST_F(KeepScreen, NoBackupNoWrite) {
  std::vector<uint8_t> before = patterned_memory(0x19);
  ASSERT_TRUE(tq_test::write_file(tmp / "blocked", "a file"));
  start_keeping(before, tmp / "blocked/backups");
  keys({'5', '5', F(5), F(1), ENTER, F(10)});
  EXPECT_EQ(tracking_screen(), 1);
  EXPECT_TRUE(seen("Cannot save a backup of the radio. Nothing written"));
  EXPECT_TRUE(seen((tmp / "blocked/backups").c_str()));
  EXPECT_TRUE(radio_log("G1").empty());
  EXPECT_EQ(radio_log("G9").size(), 2u) << "the prepare's and the one after the refusal";
  EXPECT_TRUE(radio_memory() == before);
  expect_clean_exit();
}

// The "G1" frames the radio took from the log's line `from` on, by address.
std::set<std::string> frames_sent(const std::vector<std::string>& log, size_t from) {
  std::set<std::string> sent;
  for (size_t i = from; i < log.size(); ++i)
    if (log[i].rfind("G1 ", 0) == 0) sent.insert(log[i].substr(6, 4));
  return sent;
}

// The addresses of the 32-byte frames in which two memories differ, as the
// radio's log writes them.
std::set<std::string> frames_between(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::set<std::string> differ;
  for (int at = 0; at < IMAGE_SIZE; at += 32) {
    if (std::memcmp(a.data() + at, b.data() + at, 32) == 0) continue;
    char address[5];
    std::snprintf(address, sizeof address, "%04X", at);
    differ.insert(address);
  }
  return differ;
}

TEST_F(KeepScreen, ACalibrationWriteSendsOnlyTheFramesThatDiffer) {
  std::vector<uint8_t> memory = patterned_memory(0x14);
  start_keeping(memory, tmp / "backups");
  keys({F(1)});
  ASSERT_EQ(calibration_screen(), 1);
  // A tracking point changed since: one channel's level with it.
  keys({'5', '5', F(5), F(1), F(10)});
  ASSERT_EQ(tracking_screen(), 1);
  const std::vector<uint8_t> before = radio_memory();
  size_t from = radio_log().size();
  keys({F(1)});
  ASSERT_EQ(calibration_screen(), 1);
  const std::vector<uint8_t> calibrated = radio_memory();
  const std::set<std::string> differ = frames_between(before, calibrated);
  ASSERT_FALSE(differ.empty());
  EXPECT_LT(differ.size(), 192u);
  EXPECT_EQ(frames_sent(radio_log(), from), differ);
  const std::string count = std::to_string(differ.size()) + " of 192 frames written and read back";
  EXPECT_TRUE(seen("Calibration data written to the radio and read back."));
  EXPECT_TRUE(seen(count.c_str()));
  std::vector<HistoryRow> history = rows();
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].outcome, "written to the radio (" + count + ")");
  EXPECT_EQ(history[0].radio_state, "holds the image written (read back)");

  // Once more: nothing differs, nothing goes, and the radio is unchanged.
  from = radio_log().size();
  keys({F(1)});
  ASSERT_EQ(calibration_screen(), 1);
  EXPECT_TRUE(frames_sent(radio_log(), from).empty());
  EXPECT_TRUE(seen("The radio already holds this data, verified."));
  history = rows();
  ASSERT_EQ(history.size(), 4u);
  EXPECT_EQ(history[0].outcome, "the radio already holds it, verified (0 of 192 frames written)");
  EXPECT_EQ(history[0].radio_state, "unchanged");

  // Without a backup the whole image goes, and it is what the changes made.
  keep_nothing();
  from = radio_log().size();
  keys({F(1)});
  ASSERT_EQ(calibration_screen(), 1);
  EXPECT_EQ(frames_sent(radio_log(), from).size(), 192u);
  EXPECT_TRUE(radio_memory() == calibrated);
  expect_clean_exit();
}

TEST_F(KeepScreen, ACalibratedRadioGetsItsPersonalityBackFromTheBackup) {
  std::vector<uint8_t> before = patterned_memory(0x14);
  start_keeping(before, tmp / "backups");
  keys({F(1)});
  EXPECT_EQ(calibration_screen(), 1);
  EXPECT_EQ(radio_log("G1").size(), 192u);
  ASSERT_NE(radio_memory(), before) << "the calibration personality replaced it";
  const std::vector<std::string> names = kept();
  ASSERT_EQ(names.size(), 1u);
  const std::string backup = backups + "/MT-7/" + names[0];
  EXPECT_TRUE(tq_test::read_text(backup) == std::string(before.begin(), before.end()));

  // The calibration personality carries its own serial number: the restore
  // is confirmed with --force.
  ASSERT_TRUE(tq_test::copy_program("radwrite", tmp / "radwrite"));
  const tq_test::ProgramRun r =
      tq_test::run_program({.program = tmp / "radwrite",
                            .args = {"--backup-dir", backups, "--force", "--image", backup},
                            .dir = tmp.path(),
                            .keys = "",
                            .unset = {"TQ_COM"},
                            .env = {std::string("TQ_COM1=") + server_.slave_path}});
  EXPECT_NE(r.err.find("written to the radio and verified"), std::string::npos) << r.err;
  EXPECT_TRUE(radio_memory() == before);
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_EQ(kept().size(), 1u) << "the calibrated memory is kept under its own serial number";
  EXPECT_EQ(tq_test::directory_names(backups + "/000000000000").size(), 1u);
}

}  // namespace
