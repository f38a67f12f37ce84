#pragma once
// radmaint's screens run in-process on the headless screen against the
// simulated radio (unpaced) on a pseudo-terminal that stands in as COM1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/image.h"
#include "settings/settings.h"
#include "link/comm.h"
#include "maint/maint.h"
#include "tests/maint/keep_nothing.h"
#include "platform/term_headless.h"
#include "screen/keys.h"
#include "screen/message.h"
#include "screen/window.h"
#include "sim/sim.h"

// Keys as the terminal delivers them.
namespace maint_keys {
constexpr int ENTER = 0x0D;
constexpr int TAB = 0x09;
constexpr int ESC = 0x1B;
constexpr int CTRL_X = 0x18;
constexpr int UP = TERM_SCAN + 0x48;
constexpr int DOWN = TERM_SCAN + 0x50;
constexpr int LEFT = TERM_SCAN + 0x4B;
constexpr int RIGHT = TERM_SCAN + 0x4D;
constexpr int F(int n) { return TERM_SCAN + 0x3A + n; }  // F1 to F10
}  // namespace maint_keys

class MaintRadio : public ::testing::Test {
 protected:
  SimServer server_;
  bool server_open_ = false;
  std::string log_path_;
  uint8_t initial_keys_[KC_TABLE_SIZE];

  // A memory with a recognisable pattern everywhere, byte 0 = type_range and
  // the factory tracking points of its band.
  static std::vector<uint8_t> patterned_memory(uint8_t type_range) {
    std::vector<uint8_t> m(IMAGE_SIZE);
    int range = type_range & 0x0F;
    sim_factory_memory(m.data(), 0, range > 10 ? 10 : range);
    std::vector<uint8_t> tracking(m.begin() + IMAGE_TRACKING, m.begin() + IMAGE_TRACKING + 32);
    for (int i = 0; i < IMAGE_SIZE; i++) m[i] = static_cast<uint8_t>(i * 7 + 3);
    for (int i = 0; i < 32; i++) {
      // Points the factory leaves 0 (the bytes without a level) keep the pattern.
      if (tracking[i] != 0) m[IMAGE_TRACKING + i] = tracking[i];
    }
    m[0] = type_range;
    return m;
  }

  // `baud` paces the radio's replies (0: as fast as it can); with
  // `silent_after_reads` the radio answers that many read commands and then
  // no handshake.
  void start(const std::vector<uint8_t>& memory, bool silent = false, int baud = 0,
             long silent_after_reads = 0) {
    SimOptions options;
    sim_default_options(&options);
    options.baud = baud;
    options.silent = silent ? 1 : 0;
    options.silent_after_reads = silent_after_reads;
    const char* tmp = std::getenv("TMPDIR");
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    log_path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/maint_" + name + "_" +
                std::to_string(getpid()) + ".log";
    std::remove(log_path_.c_str());
    std::snprintf(options.log_path, sizeof options.log_path, "%s", log_path_.c_str());
    ASSERT_EQ(sim_server_open(&server_, &options, memory.data()), 1);
    ASSERT_EQ(sim_server_start(&server_), 1);
    server_open_ = true;
    setenv("TQ_COM1", server_.slave_path, 1);
    maint_use_port(1);
    keep_nothing();

    term_select(TERM_HEADLESS);
    term_headless_reset();
    term_headless_set_read_hook(record_screen, &screens_);
    term_headless_set_present_hook(record_screen, &screens_);
    key_table_reset();
    std::memcpy(initial_keys_, key_table, sizeof initial_keys_);
    ASSERT_EQ(screen_start(), 1);
  }

  void TearDown() override {
    if (header_window != nullptr) screen_end();
    if (server_open_) {
      sim_server_stop(&server_);
      sim_server_close(&server_);
    }
    if (!log_path_.empty()) std::remove(log_path_.c_str());
  }

  // The terminal's text at every key read and after every present, so that
  // a message box that a key closes, or a stand-by box that the next screen
  // covers, can still be looked for afterwards.
  std::vector<std::string> screens_;
  static void record_screen(void* context) {
    std::string all;
    char row[TERM_COLUMNS + 1];
    for (int r = 0; r < TERM_ROWS; r++)
      all += std::string(term_headless_text(r, 0, TERM_COLUMNS, row)) + "\n";
    auto* screens = static_cast<std::vector<std::string>*>(context);
    if (screens->empty() || screens->back() != all) screens->push_back(all);
  }
  // True when the text was on the terminal at some moment.
  bool seen(const char* text) const {
    for (const std::string& screen : screens_) {
      if (screen.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // True when a message box whose first line is exactly `line1` was on the
  // terminal at some moment (boxes: rows 10-16, columns 10-70, line 1 on
  // row 12).
  bool box_seen(const std::string& line1) const {
    for (const std::string& screen : screens_) {
      std::string row = screen.substr(size_t(12) * (TERM_COLUMNS + 1) + 11, 59);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      size_t start = row.find_first_not_of(' ');
      if (start != std::string::npos && row.substr(start) == line1) return true;
    }
    return false;
  }

  static void keys(std::initializer_list<int> list) {
    std::vector<int> v(list);
    term_headless_feed(v.data(), static_cast<int>(v.size()));
  }

  std::vector<uint8_t> radio_memory(SimStats* stats = nullptr) {
    radio_log();  // every command the radio logged has been obeyed
    std::vector<uint8_t> m(IMAGE_SIZE);
    sim_server_snapshot(&server_, m.data(), stats);
    return m;
  }

  // The radio's log; read again until it stops growing (the last command
  // may still be on its way through the pseudo-terminal).
  std::vector<std::string> radio_log(const char* prefix = nullptr) {
    std::vector<std::string> lines = read_log(prefix);
    for (int i = 0; i < 20; i++) {
      usleep(20000);
      std::vector<std::string> again = read_log(prefix);
      if (again == lines) break;
      lines = again;
    }
    return lines;
  }

  std::vector<std::string> read_log(const char* prefix) {
    sim_server_wait_idle(&server_, 3000);
    std::vector<std::string> lines;
    std::ifstream in(log_path_);
    std::string line;
    while (std::getline(in, line)) {
      if (prefix == nullptr || line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  // True when the text is shown anywhere on the terminal.
  static bool shown(const char* text) {
    char row[TERM_COLUMNS + 1];
    for (int r = 0; r < TERM_ROWS; r++) {
      if (std::strstr(term_headless_text(r, 0, TERM_COLUMNS, row), text) != nullptr) return true;
    }
    return false;
  }

  static std::string shown_at(int row, int column, int length) {
    char out[TERM_COLUMNS + 1];
    return term_headless_text(row, column, length, out);
  }

  // Every way out of a screen leaves the key table and the port as they were.
  void expect_clean_exit() {
    EXPECT_EQ(std::memcmp(initial_keys_, key_table, sizeof initial_keys_), 0)
        << "a key-table entry was not restored";
    EXPECT_EQ(maint_session_port().fd, -1) << "the port was left open";
  }
};
