// radmaint's start-up and maintenance menu on the headless screen.
#include <sys/stat.h>

#include "settings/port.h"
#include "tests/maint/fixture.h"

using namespace maint_keys;

namespace {

// Runs the menu with scripted keys against a simulated radio and a settings file found through the
// program path given to maint_start(). A test calls start_radio(), then maint_start(), queues its
// keys and only then calls maint_menu(), which takes them until one leaves the menu.
class MaintMenu : public MaintRadio {
 protected:
  // Empty until program_in() runs; TearDown() removes the folder only when it is set.
  std::string dir_;

  // A program directory holding a settings file with the given record (or
  // none), and the program path inside it.
  std::string program_in(const uint8_t* record) {
    const char* tmp = std::getenv("TMPDIR");
    dir_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/maint_menu_" + std::to_string(getpid());
    mkdir(dir_.c_str(), 0700);
    std::string settings = dir_ + "/zantq.ovr";
    // A folder of the same name may be left from an earlier run, so an old record must go or the
    // case without a file would read it.
    std::remove(settings.c_str());
    if (record != nullptr) {
      FILE* f = std::fopen(settings.c_str(), "wb");
      std::fwrite(record, 1, 7, f);
      std::fclose(f);
    }
    return dir_ + "/radmaint";
  }

  void TearDown() override {
    // A header window still set means the menu's screen is up, so it is taken down before the base
    // fixture goes.
    if (header_window != nullptr) maint_end();
    if (!dir_.empty()) {
      // rmdir() takes only an empty folder, so the settings file goes first.
      std::remove((dir_ + "/zantq.ovr").c_str());
      rmdir(dir_.c_str());
    }
    MaintRadio::TearDown();
  }

  // start() brings the screen up for the screens; the menu starts its own.
  void start_radio(bool silent = false) {
    start(patterned_memory(0x13), silent);
    screen_end();
  }
};

TEST_F(MaintMenu, ShowsTheWarningThePortAndTheKeyLabels) {
  start_radio();
  const uint8_t record[7] = {'Z', 'A', 'N', 0, 2, 1, 4};
  setenv("TQ_COM2", server_.slave_path, 1);
  ASSERT_EQ(maint_start(program_in(record).c_str()), 1);
  keys({ESC});
  EXPECT_EQ(maint_menu(), KC_F10);

  EXPECT_EQ(shown_at(2, 25, 30), "ZAN TQ RADIO PROGRAMMING (3.0)");
  EXPECT_EQ(shown_at(2, 5, 11), "Maintenance");
  EXPECT_EQ(shown_at(2, 71, 4), "L0-A");
  EXPECT_EQ(shown_at(5 + 2, 22, 33), "*    *    W A R N I N G    *    *");
  EXPECT_EQ(term_headless_attr(5 + 2, 22), 0x0C);
  EXPECT_EQ(shown_at(5 + 4, 18, 41), "This program modifies critical data areas");
  EXPECT_EQ(shown_at(5 + 9, 19, 37), "- AUTHORIZED SERVICE PERSONNEL ONLY -");
  EXPECT_EQ(term_headless_attr(5 + 9, 19), 0x0C);
  EXPECT_EQ(shown_at(5 + 12, 18, 23), "COM2 before processing.");
  EXPECT_EQ(term_headless_attr(5 + 12, 21), 0x0E);
  const char* labels[10] = {"Recon ", "Calib ", "Track ", "RadTyp", "      ",
                            "      ", "      ", "      ", " Help ", " Back "};
  for (int i = 0; i < 10; i++) EXPECT_EQ(shown_at(23, 1 + 8 * i, 6), labels[i]) << "F" << i + 1;
  int row, column;
  term_headless_cursor(&row, &column);
  EXPECT_EQ(row, 5 + 12);
  EXPECT_EQ(column, 41);

  EXPECT_EQ(maint_port().com, 2);
  EXPECT_EQ(maint_radio_type, 1);
  EXPECT_EQ(maint_freq_range, 4);
}

TEST_F(MaintMenu, WithoutSettingsFileUsesCom1) {
  start_radio();
  maint_use_port(3);
  ASSERT_EQ(maint_start(program_in(nullptr).c_str()), 1);
  keys({ESC});
  maint_menu();
  EXPECT_EQ(shown_at(5 + 12, 18, 4), "COM1");
  EXPECT_EQ(maint_port().com, 1);
}

// -p names the device over the settings file's COM port: the menu names it
// in place of "COM n" (a long path by its end, the row no wider than the
// one above it), and the sessions open it.
TEST_F(MaintMenu, DeviceGivenWithPortIsNamedInPlaceOfTheComPort) {
  start_radio();
  const uint8_t record[7] = {'Z', 'A', 'N', 0, 2, 1, 4};
  ASSERT_EQ(maint_set_device(server_.slave_path), 1);
  ASSERT_EQ(maint_start(program_in(record).c_str()), 1);
  keys({ESC});
  maint_menu();
  const std::string device = server_.slave_path;
  EXPECT_EQ(shown_at(5 + 12, 18, int(device.size()) + 19), device + " before processing.");
  EXPECT_EQ(maint_port().com, 0);
  EXPECT_EQ(std::string(maint_port().device), device);
  maint_end();

  const std::string long_path = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  ASSERT_EQ(maint_set_device(long_path.c_str()), 1);
  ASSERT_EQ(maint_start(program_in(record).c_str()), 1);
  keys({ESC});
  maint_menu();
  EXPECT_EQ(shown_at(5 + 12, 18, 20 + 19),
            "..." + long_path.substr(long_path.size() - 17) + " before processing.");
  maint_set_device(nullptr);
}

TEST_F(MaintMenu, SilentRadioOnEachScreenComesBackToTheMenu) {
  start_radio(true);
  ASSERT_EQ(maint_start(program_in(nullptr).c_str()), 1);
  // F2, F3, F4: each handshake fails and its message waits for Enter.
  keys({F(2), ENTER, F(3), ENTER, F(4), ENTER, F(10)});
  EXPECT_EQ(maint_menu(), KC_F10);
  EXPECT_EQ(term_headless_keys_left(), 0);
  EXPECT_EQ(shown_at(2, 5, 11), "Maintenance");
  EXPECT_EQ(shown_at(5 + 2, 22, 33), "*    *    W A R N I N G    *    *");
  SimStats stats;
  radio_memory(&stats);
  EXPECT_EQ(stats.writes, 0);
  expect_clean_exit();
}

TEST_F(MaintMenu, TrackingFromTheMenuWritesTheChangedValue) {
  start_radio();
  ASSERT_EQ(maint_start(program_in(nullptr).c_str()), 1);
  // The first F10 leaves the tracking screen, the second the menu.
  keys({F(3), '4', '2', ENTER, F(5), F(1), F(10), F(10)});
  EXPECT_EQ(maint_menu(), KC_F10);
  EXPECT_EQ(radio_memory()[6117], 0x42);
  EXPECT_EQ(shown_at(2, 5, 11), "Maintenance");
  expect_clean_exit();
}

}  // namespace
