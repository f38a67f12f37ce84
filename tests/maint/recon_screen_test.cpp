// The Reconfigure screen end to end: the simulated radio on a pseudo-terminal
// (unpaced), scripted keys through the headless screen, and then the radio's
// memory, its event log and what the screen showed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backup/history.h"
#include "tests/maint/keep_nothing.h"

#include "data/image.h"
#include "settings/settings.h"
#include "link/comm.h"
#include "maint/maint.h"
#include "platform/term_headless.h"
#include "screen/keys.h"
#include "screen/message.h"
#include "sim/sim.h"
#include "tests/maint/recon_fixture.h"

namespace {

// Keys as the headless backend takes them.
constexpr int K_ENTER = 0x0D;
constexpr int K_TAB = 0x09;
constexpr int K_CTRL_X = 0x18;
constexpr int K_UP = TERM_SCAN + 0x48;
constexpr int K_DOWN = TERM_SCAN + 0x50;
constexpr int K_LEFT = TERM_SCAN + 0x4B;
constexpr int K_RIGHT = TERM_SCAN + 0x4D;
constexpr int K_PGUP = TERM_SCAN + 0x49;
constexpr int K_PGDN = TERM_SCAN + 0x51;
constexpr int K_F5 = TERM_SCAN + 0x3F;
constexpr int K_F10 = TERM_SCAN + 0x44;

// Screen rows of the form: the form window starts on screen row 5.
constexpr int ROW_TITLE = 6;
constexpr int ROW_MODE = 7;
constexpr int ROW_CHANNEL0 = 11;

// Columns of a channel row.
constexpr int COL_CH = 3, COL_TX = 9, COL_RX = 20, COL_HI = 32, COL_HP = 37, COL_LP = 46,
              COL_MOD = 54, COL_SQO = 62, COL_SQC = 70, COL_MARK = 75;

std::string screen_text(int row, int column, int length) {
  std::vector<char> out(static_cast<size_t>(length) + 1);
  term_headless_text(row, column, length, out.data());
  return std::string(out.data());
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

// What one session of the screen left behind.
struct Session {
  int result = -1;
  RadioImage memory{};
  SimStats stats{};
  std::vector<std::string> log;       // the radio's event lines
  std::vector<std::string> messages;  // first lines of the message boxes seen at key reads
  std::vector<std::string>
      shown_boxes;                  // first lines of every message box shown, stand-by ones too
  std::vector<std::string> screen;  // the 25 rows shown when the screen returned
  int keys_left = 0;
  int keys_missed = 0;

  std::string cell(int row, int column, int length) const {
    return screen[static_cast<size_t>(row)].substr(static_cast<size_t>(column),
                                                   static_cast<size_t>(length));
  }
  std::vector<std::string> writes() const {
    std::vector<std::string> lines;
    for (const std::string& line : log)
      if (line.rfind("G1", 0) == 0) lines.push_back(line);
    return lines;
  }
};

// A message box is on the screen when its red frame corner is at (10, 10);
// its first line is on screen row 12.
bool box_shown() {
  return term_headless_attr(10, 10) == 0x4F && term_headless_char(10, 10) == 0xDA;
}

void note_message(void* context) {
  if (box_shown())
    static_cast<Session*>(context)->messages.push_back(trimmed(screen_text(12, 11, 59)));
}

// After every present: a box that no key waits under is seen here.
void note_box(void* context) {
  std::vector<std::string>& boxes = static_cast<Session*>(context)->shown_boxes;
  if (!box_shown()) return;
  const std::string line = trimmed(screen_text(12, 11, 59));
  if (boxes.empty() || boxes.back() != line) boxes.push_back(line);
}

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Faults of the radio or the port for one session.
struct Fault {
  long stall_after = -1;          // the radio falls silent after this many reply characters
  long corrupt_at = 0;            // this reply character is not hex
  const char* device = nullptr;   // COM1 is this path instead of the radio
  const char* backups = nullptr;  // the writes keep their backups here (none by default)
};

// Runs reconfigure_screen against a simulated radio holding `image` with the
// keys fed in advance.
Session run_screen(const RadioImage& image, const std::vector<int>& keys, Fault fault = {}) {
  Session run;
  // One log per process: ctest may run the cases side by side.
  const std::string log_path =
      testing::TempDir() + "recon_sim_" + std::to_string(getpid()) + ".log";
  std::remove(log_path.c_str());

  SimOptions options;
  sim_default_options(&options);
  options.baud = 0;
  options.stall_after = fault.stall_after;
  options.corrupt_at = fault.corrupt_at;
  std::snprintf(options.log_path, sizeof options.log_path, "%s", log_path.c_str());
  auto server = std::make_unique<SimServer>();
  if (!sim_server_open(server.get(), &options, image.bytes)) {
    ADD_FAILURE() << "no simulated radio";
    return run;
  }
  EXPECT_EQ(sim_server_start(server.get()), 1);
  setenv("TQ_COM1", fault.device != nullptr ? fault.device : server->slave_path, 1);
  maint_use_port(1);
  keep_nothing();
  if (fault.backups != nullptr) maint_keep_setup(BackupOptions{fault.backups, 0}, nullptr);

  term_select(TERM_HEADLESS);
  term_headless_reset();
  key_table_reset();
  term_headless_feed(keys.data(), static_cast<int>(keys.size()));
  term_headless_set_read_hook(note_message, &run);
  term_headless_set_present_hook(note_box, &run);
  EXPECT_EQ(screen_start(), 1);
  run.result = reconfigure_screen();
  for (int row = 0; row < TERM_ROWS; ++row) run.screen.push_back(screen_text(row, 0, TERM_COLUMNS));
  screen_end();
  term_headless_set_read_hook(nullptr, nullptr);
  term_headless_set_present_hook(nullptr, nullptr);
  run.keys_left = term_headless_keys_left();
  run.keys_missed = term_headless_keys_missed();
  EXPECT_EQ(key_table_get(KC_ENTRY_F5), KC_F5);
  EXPECT_EQ(maint_session_port().fd, -1) << "the port was left open";

  sim_server_wait_idle(server.get(), 2000);
  sim_server_snapshot(server.get(), run.memory.bytes, &run.stats);
  sim_server_stop(server.get());
  sim_server_close(server.get());
  run.log = read_lines(log_path);
  std::remove(log_path.c_str());
  return run;
}

// Every fed key was used by the script, none more.
void expect_script_used_up(const Session& run) {
  EXPECT_EQ(run.keys_left, 0);
  EXPECT_EQ(run.keys_missed, 0);
}

// Byte offsets where two images differ.
std::vector<int> differences(const RadioImage& a, const RadioImage& b) {
  std::vector<int> at;
  for (int i = 0; i < IMAGE_SIZE; ++i)
    if (a.bytes[i] != b.bytes[i]) at.push_back(i);
  return at;
}

std::string g1_line(int address) {
  char text[32];
  std::snprintf(text, sizeof text, "G1 18 %04X len=56", address);
  return text;
}

TEST(ReconScreen, FirstPageShowsModeOneChannelsAndTheirLevels) {
  const Session run = run_screen(fixture_system_radio(), {K_F10});
  ASSERT_EQ(run.result, 1);
  expect_script_used_up(run);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(run.cell(ROW_TITLE, 30, 19), "Channel Data Screen");
  EXPECT_EQ(run.cell(ROW_MODE, 21, 12), "Mode number:");
  EXPECT_EQ(run.cell(ROW_MODE, 34, 1), "1");
  EXPECT_EQ(run.cell(ROW_MODE, 43, 19), "LOM System (16 Key)");

  struct Row {
    const char* ch;
    const char* tx;
    const char* rx;
    const char* hi;
    const char* hp;
    const char* lp;
    const char* mod;
    const char* sqo;
    const char* sqc;
  };
  const Row rows[8] = {
      {"1 ", "445.00000", "450.00000", "N", "A0", "50", "03", "30", "00"},
      {"2 ", "445.02500", "450.02500", "Y", "A1", "51", "04", "31", "01"},
      {"3 ", "         ", "450.05000", "N", "A2", "52", "05", "32", "02"},  // receive only
      {"4 ", "445.07500", "450.07500", "Y", "A3", "53", "06", "33", "03"},
      {"5 ", "445.10000", "450.10000", "N", "A4", "54", "07", "34", "04"},
      {"6 ", "445.12500", "450.00625", "Y", "A5", "55", "08", "35", "05"},
      {"7 ", "445.15000", "450.15000", "N", "A6", "56", "09", "36", "06"},
      {"8 ", "445.17500", "450.17500", "Y", "A7", "57", "0A", "37", "07"},
  };
  for (int r = 0; r < 8; ++r) {
    const int row = ROW_CHANNEL0 + r;
    SCOPED_TRACE(r);
    EXPECT_EQ(run.cell(row, COL_CH, 2), rows[r].ch);
    EXPECT_EQ(run.cell(row, COL_TX, 9), rows[r].tx);
    EXPECT_EQ(run.cell(row, COL_RX, 9), rows[r].rx);
    EXPECT_EQ(run.cell(row, COL_HI, 1), rows[r].hi);
    EXPECT_EQ(run.cell(row, COL_HP, 2), rows[r].hp);  // byte 15
    EXPECT_EQ(run.cell(row, COL_LP, 2), rows[r].lp);  // byte 14
    EXPECT_EQ(run.cell(row, COL_MOD, 2), rows[r].mod);
    EXPECT_EQ(run.cell(row, COL_SQO, 2), rows[r].sqo);
    EXPECT_EQ(run.cell(row, COL_SQC, 2), rows[r].sqc);
    EXPECT_EQ(run.cell(row, COL_MARK, 3), "   ");
  }
  EXPECT_EQ(run.stats.reads, 1);
  EXPECT_EQ(run.stats.ends, 1);
  EXPECT_TRUE(run.writes().empty());
  EXPECT_TRUE(differences(run.memory, fixture_system_radio()).empty());
}

TEST(ReconScreen, F5WritesOnlyTheRowUnderTheCursorEachTimeItIsPressed) {
  const RadioImage before = fixture_system_radio();
  // Row 1 low power to 33, row 2 low power to 5A, F5 twice, then away and
  // back to the page.
  const Session run = run_screen(before, {K_DOWN, K_RIGHT, K_TAB, '3', '3', K_DOWN, '5', 'A', K_F5,
                                          K_F5, K_PGDN, K_PGUP, K_F10});
  ASSERT_EQ(run.result, 1);
  expect_script_used_up(run);
  EXPECT_TRUE(run.messages.empty());
  // The read's stand-by boxes, then each write's and the note that it read
  // back as written.
  EXPECT_EQ(
      run.shown_boxes,
      (std::vector<std::string>{"Beginning radio handshake sequence.", "Reading radio personality.",
                                "Writing reconfigured data to the radio.",
                                "Channel levels written to the radio and read back.",
                                "Writing reconfigured data to the radio.",
                                "Channel levels written to the radio and read back."}));

  const int record = FIXTURE_MODE1 + 24;  // mode 1, channel 2
  ASSERT_EQ(run.writes().size(), 2u);
  EXPECT_EQ(run.writes()[0], g1_line(record));
  EXPECT_EQ(run.writes()[1], g1_line(record));
  EXPECT_EQ(differences(run.memory, before), (std::vector<int>{record + 14, record + 23}));
  EXPECT_EQ(run.memory.bytes[record + 14], 0x5A);
  int sum = 0;
  for (int i = 0; i < 24; ++i) sum += run.memory.bytes[record + i];
  EXPECT_EQ(sum % 256, 0) << "the record with its new checksum adds up to 0";

  // The change on row 1 was kept in the work table across the pages.
  EXPECT_EQ(run.cell(ROW_CHANNEL0, COL_LP, 2), "33");
  EXPECT_EQ(run.cell(ROW_CHANNEL0, COL_MARK, 3), "   ");
  EXPECT_EQ(run.cell(ROW_CHANNEL0 + 1, COL_LP, 2), "5A");
  EXPECT_EQ(run.cell(ROW_CHANNEL0 + 1, COL_MARK, 3), "***");
}

TEST(ReconScreen, EachWriteKeepsTheMemoryBeforeItWithoutReadingTheRadioAgain) {
  const RadioImage before = fixture_system_radio();
  char folder[] = "/tmp/recon_keep.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  Fault keeping;
  keeping.backups = folder;
  const Session run = run_screen(
      before, {K_DOWN, K_RIGHT, K_TAB, '3', '3', K_DOWN, '5', 'A', K_F5, K_F5, K_F10}, keeping);
  ASSERT_EQ(run.result, 1);
  expect_script_used_up(run);
  // The screen's own read is the only whole read; before each frame two
  // short reads show the same radio is on the cable.
  int whole = 0, short_reads = 0;
  for (const std::string& line : run.log) {
    whole += line == "G7";
    short_reads += line == "G4 0C 17B7" || line == "G4 20 17DF";  // serial number, tracking data
  }
  EXPECT_EQ(whole, 1);
  EXPECT_EQ(short_reads, 4);
  ASSERT_EQ(run.writes().size(), 2u);

  std::vector<HistoryRow> rows;
  std::string message;
  ASSERT_EQ(history_list(folder, {}, &rows, &message), 1) << message;
  ASSERT_EQ(rows.size(), 2u);
  const std::string first = rows[1].backup, second = rows[0].backup;
  ASSERT_FALSE(first.empty());
  ASSERT_NE(first, second);
  std::ifstream a(first, std::ios::binary), b(second, std::ios::binary);
  const std::string first_image((std::istreambuf_iterator<char>(a)),
                                std::istreambuf_iterator<char>());
  const std::string second_image((std::istreambuf_iterator<char>(b)),
                                 std::istreambuf_iterator<char>());
  EXPECT_TRUE(first_image == std::string(reinterpret_cast<const char*>(before.bytes), IMAGE_SIZE));
  // The second backup is the radio after the first write: the same memory
  // as after the second, which wrote the same record again.
  EXPECT_TRUE(second_image ==
              std::string(reinterpret_cast<const char*>(run.memory.bytes), IMAGE_SIZE));
  EXPECT_EQ(rows[0].sha256_before, rows[1].sha256_after);
  std::system((std::string("rm -rf ") + folder).c_str());
}

TEST(ReconScreen, PagingStopsAtTheFirstPageAndBeforeAnEmptyOne) {
  const Session run =
      run_screen(fixture_system_radio(), {K_PGUP, K_ENTER, K_PGDN, K_PGDN, K_ENTER, K_F10});
  ASSERT_EQ(run.result, 1);
  expect_script_used_up(run);
  EXPECT_EQ(run.messages, (std::vector<std::string>{"Cannot Page Up.", "Cannot Page Down."}));
  EXPECT_EQ(run.cell(ROW_CHANNEL0, COL_CH, 2), "9 ");
  EXPECT_EQ(run.cell(ROW_CHANNEL0 + 7, COL_CH, 2), "16");
  EXPECT_EQ(run.cell(ROW_CHANNEL0 + 7, COL_RX, 9), "450.37500");
}

TEST(ReconScreen, FourKeyRadioHasNoModeFieldAndStopsOnTheLastPage) {
  std::vector<int> keys(7, K_PGDN);
  keys.insert(keys.end(), {K_PGDN, K_ENTER, K_F10});
  const Session run = run_screen(fixture_scan_radio(), keys);
  ASSERT_EQ(run.result, 1);
  expect_script_used_up(run);
  EXPECT_EQ(run.messages, (std::vector<std::string>{"Cannot Page Down."}));
  EXPECT_EQ(run.cell(ROW_MODE, 21, 14), std::string(14, ' '));
  EXPECT_EQ(run.cell(ROW_MODE, 43, 19), "LOM Scan   (4  Key)");
  EXPECT_EQ(run.cell(ROW_CHANNEL0, COL_CH, 2), "57");
  EXPECT_EQ(run.cell(ROW_CHANNEL0 + 7, COL_CH, 2), "64");
  EXPECT_EQ(run.cell(ROW_CHANNEL0 + 7, COL_TX, 9), "151.57500");
}

TEST(ReconScreen, ModeFieldSwitchesModesAtTheSamePage) {
  const Session run =
      run_screen(fixture_system_radio(),
                 {K_PGDN,                 // page 2 of mode 1; the cursor goes to the mode field
                  '2', K_ENTER,           // mode 2, still channels 9-16; cursor on row 1
                  K_UP,                   // back to the mode field: no row check on the way
                  '9', K_ENTER, K_ENTER,  // "Invalid mode entered."
                  '4', K_ENTER, K_ENTER,  // "Mode does not exist."
                  '3', K_ENTER, K_ENTER,  // mode 3 has no channel 9: the cursor stays
                  K_PGUP, K_F10});        // page 1 of mode 3
  ASSERT_EQ(run.result, 1);
  expect_script_used_up(run);
  EXPECT_EQ(run.messages, (std::vector<std::string>{"Invalid mode entered.", "Mode does not exist.",
                                                    "Attempted move has no channel."}));
  EXPECT_EQ(run.cell(ROW_MODE, 34, 1), "3");
  EXPECT_EQ(run.cell(ROW_CHANNEL0, COL_RX, 9), "460.00000");
  EXPECT_EQ(run.cell(ROW_CHANNEL0 + 2, COL_RX, 9), "460.05000");
  EXPECT_EQ(run.cell(ROW_CHANNEL0 + 3, COL_RX, 9), "         ");
  EXPECT_TRUE(run.writes().empty());
}

TEST(ReconScreen, ModeTwoAtPageTwoShowsItsOwnChannels) {
  const Session run = run_screen(fixture_system_radio(), {K_PGDN, '2', K_ENTER, K_F10});
  ASSERT_EQ(run.result, 1);
  expect_script_used_up(run);
  EXPECT_EQ(run.cell(ROW_CHANNEL0, COL_CH, 2), "9 ");
  EXPECT_EQ(run.cell(ROW_CHANNEL0, COL_RX, 9), "440.20000");
  EXPECT_EQ(run.cell(ROW_CHANNEL0, COL_HP, 2), "B8");
}

// Each level column refuses a value out of its range with its own message,
// keeps the cursor in the field, and takes the corrected value.
TEST(ReconScreen, LevelColumnsCheckTheirRange) {
  struct Case {
    int tabs;              // Tabs from the high-power field
    std::vector<int> bad;  // keys that leave an out-of-range text
    const char* message;
    const char* good;  // typed over it
    int byte;          // record byte
    uint8_t mask;
    uint8_t expected;
  };
  const Case cases[] = {
      {0, {'G', '1'}, "TX high power level is out of range  00-FF", "FF", 15, 0xFF, 0xFF},
      {1, {K_CTRL_X, '5'}, "TX low power level is out of range  00-FF", "0A", 14, 0xFF, 0x0A},
      {2, {'2', '0'}, "TX modulation level is out of range  00-1F", "1f", 13, 0x1F, 0x1F},
      {3, {'1', 'G'}, "Squelch opening level is out of range  00-FF", "7E", 11, 0xFF, 0x7E},
      {4, {'1', '0'}, "Squelch closing offset is out of range  00-0F", "0F", 12, 0x0F, 0x0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<int> keys = {K_DOWN, K_RIGHT};
    keys.insert(keys.end(), static_cast<size_t>(c.tabs), K_TAB);
    keys.insert(keys.end(), c.bad.begin(), c.bad.end());
    keys.insert(keys.end(), {K_ENTER, K_ENTER, c.good[0], c.good[1], K_F5, K_F10});
    const Session run = run_screen(fixture_system_radio(), keys);
    expect_script_used_up(run);
    EXPECT_EQ(run.messages, std::vector<std::string>{c.message});
    ASSERT_EQ(run.writes().size(), 1u) << ::testing::PrintToString(run.log);
    EXPECT_EQ(run.memory.bytes[FIXTURE_MODE1 + c.byte] & c.mask, c.expected);
  }
}

TEST(ReconScreen, MovesOntoRowsWithoutChannelAreRefused) {
  const int record = FIXTURE_MODE3 + 2 * 24;  // mode 3, channel 3
  const Session run = run_screen(
      fixture_system_radio(), {'3', K_ENTER,             // mode 3: three channels
                               K_DOWN, K_DOWN, K_DOWN,   // onto row 4: refused
                               K_ENTER,                  // the message's key
                               K_RIGHT, '1', '1', K_F5,  // the cursor stayed on row 3
                               K_UP, K_UP, K_LEFT,  // high power of row 1, Left to its high field
                               K_UP,                // and up into the mode field
                               K_UP, K_ENTER, K_F10});  // Up from there reaches row 8: refused
  ASSERT_EQ(run.result, 1);
  expect_script_used_up(run);
  EXPECT_EQ(run.messages, (std::vector<std::string>{"Attempted move has no channel.",
                                                    "Attempted move has no channel."}));
  ASSERT_EQ(run.writes().size(), 1u);
  EXPECT_EQ(run.writes()[0], g1_line(record));
  EXPECT_EQ(run.memory.bytes[record + 15], 0x11);
}

// Without a mode field the rows wrap round: Up from row 1 looks at row 8.
// Left from a high-power level stays on its row and is never refused.
TEST(ReconScreen, FourKeyRowsWrapRound) {
  RadioImage image = fixture_scan_radio();
  fixture_put_mode(image, 0, 3, IMAGE_CHANNEL_AREA);
  const Session run =
      run_screen(image, {K_UP, K_ENTER, K_RIGHT, K_LEFT, K_DOWN, K_RIGHT, '4', '4', K_F5, K_F10});
  ASSERT_EQ(run.result, 1);
  expect_script_used_up(run);
  EXPECT_EQ(run.messages, std::vector<std::string>{"Attempted move has no channel."});
  EXPECT_EQ(run.writes(), std::vector<std::string>{g1_line(IMAGE_CHANNEL_AREA + 24)});
  EXPECT_EQ(run.memory.bytes[IMAGE_CHANNEL_AREA + 24 + 15], 0x44);
}

TEST(ReconScreen, F5WritesNothingOutsideAChannelRow) {
  RadioImage empty_system{};
  fixture_put_type_range(empty_system, 2, 5);
  RadioImage empty_scan{};
  fixture_put_type_range(empty_scan, 1, 5);
  struct Case {
    const char* what;
    RadioImage image;
    std::vector<int> keys;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"mode field at the start", fixture_system_radio(), {K_F5, K_F10}, {}},
      {"mode field after a mode change",
       fixture_system_radio(),
       {K_DOWN, K_RIGHT, '5', '5', K_UP, '2', K_F5, K_F10},
       {}},
      // The mode field refuses mode 1, F10 still leaves.
      {"sixteen-key radio without modes",
       empty_system,
       {K_F5, K_ENTER, K_F10},
       {"Mode does not exist."}},
      {"four-key radio without modes", empty_scan, {K_F5, K_F10}, {}},
      // An empty level field on a row without a channel does not hold the
      // cursor: the screen can still be left.
      {"four-key radio without modes, from a level field", empty_scan, {K_RIGHT, K_F5, K_F10}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Session run = run_screen(c.image, c.keys);
    EXPECT_EQ(run.result, 1);
    expect_script_used_up(run);
    EXPECT_EQ(run.messages, c.messages);
    EXPECT_TRUE(run.writes().empty());
    EXPECT_EQ(run.stats.ends, 1);  // the read's only
    EXPECT_TRUE(differences(run.memory, c.image).empty());
  }
}

TEST(ReconScreen, UnchangedChannelsOfAn800RadioWriteBackWhatWasRead) {
  const RadioImage before = fixture_800_radio();
  const Session run = run_screen(before, {K_DOWN, K_F5, K_DOWN, K_DOWN, K_DOWN, K_F5, K_F10});
  ASSERT_EQ(run.result, 1);
  expect_script_used_up(run);
  EXPECT_EQ(run.cell(ROW_MODE, 43, 19), "RXN System (16 Key)");
  EXPECT_EQ(run.cell(ROW_CHANNEL0, COL_TX, 9), "806.01250");
  EXPECT_EQ(run.cell(ROW_CHANNEL0, COL_RX, 9), "851.01250");
  EXPECT_EQ(run.writes(), (std::vector<std::string>{g1_line(IMAGE_CHANNEL_AREA),
                                                    g1_line(IMAGE_CHANNEL_AREA + 3 * 24)}));
  EXPECT_TRUE(differences(run.memory, before).empty());
}

TEST(ReconScreen, CorruptedRadiosGoBackToTheMenu) {
  RadioImage range11 = fixture_system_radio();
  fixture_put_type_range(range11, 2, 11);
  RadioImage out_of_band = fixture_system_radio();
  chrec_put_rx_divider(out_of_band.bytes + FIXTURE_MODE2 + 24 * 40, Divider{0, 90000});
  for (const RadioImage& image : {range11, out_of_band}) {
    const Session run = run_screen(image, {K_ENTER});
    EXPECT_EQ(run.result, 0);
    expect_script_used_up(run);
    EXPECT_EQ(run.messages, std::vector<std::string>{"Radio contains corrupted data."});
    EXPECT_EQ(run.stats.ends, 1);
    EXPECT_TRUE(run.writes().empty());
  }
}

TEST(ReconScreen, FailedHandshakeOnF5WritesAndMarksNothing) {
  // The radio answers the type check (twice 4 characters) and the read but for
  // the character after its hex text, which the read does without; then it
  // falls silent.
  const Session run =
      run_screen(fixture_system_radio(), {K_DOWN, K_RIGHT, '7', '7', K_F5, K_ENTER, K_F10},
                 Fault{.stall_after = 8 + 12288});
  ASSERT_EQ(run.result, 1);
  expect_script_used_up(run);
  EXPECT_EQ(run.messages,
            std::vector<std::string>{"Error - Check Connections.  Recycle power on radio."});
  EXPECT_TRUE(run.writes().empty());
  EXPECT_EQ(run.cell(ROW_CHANNEL0, COL_MARK, 3), "   ");
  EXPECT_EQ(run.cell(ROW_CHANNEL0, COL_HP, 2), "77");
}

// A read that cannot happen leaves the screen with the link's own message
// and writes nothing.
TEST(ReconScreen, FailedReadsGoBackToTheMenu) {
  struct Case {
    const char* what;
    Fault fault;
    const char* message;
  };
  const Case cases[] = {
      {"no such device", Fault{.device = "/nonexistent/tty"}, "Failed to initialize Comm Port."},
      {"a radio that stops in the memory dump", Fault{.stall_after = 8 + 100},
       "Read failed. Check Connection."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Session run = run_screen(fixture_system_radio(), {K_ENTER}, c.fault);
    EXPECT_EQ(run.result, 0);
    expect_script_used_up(run);
    EXPECT_EQ(run.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(run.writes().empty());
    EXPECT_EQ(run.stats.ends, 0);
  }
}

}  // namespace
