/*
 * Draws the fixed header and key bar and shows message boxes on top of whatever the screen holds.
 * The header and key bar are painted into their windows and copied into the shared screen image,
 * so they reach the terminal with a later refresh. A message box works the other way round: it
 * saves the image, refreshes its own window at once, then puts the image back. The header and
 * key-bar windows exist between screen_start and screen_end, while message_box also works without
 * a screen by writing a line instead.
 */
#include "screen/message.h"

#include <string.h>

#include "platform/term.h"
#include "screen/keys.h"

Window* header_window = nullptr;
Window* key_bar_window = nullptr;

namespace {

struct MessageMode {
  bool beeps;
  const char* prompt;
  int column;  // box column of the prompt
};

// Indexed directly by the MSG_ values, so the entries must stay in the order of that enum.
const MessageMode MESSAGE_MODES[] = {
    {true, "Press enter to continue.", 17},
    {false, "Please Stand By.", 22},
    {true, "Please enter choice.", 22},
    {true, "Press 'Y' to continue, 'N' to return.", 12},
};

constexpr int BOX_TOP = 10;
constexpr int BOX_LEFT = 10;
constexpr int BOX_COLUMNS = 61;
constexpr int BOX_FRAME = 0x4F;

constexpr int HEADER_ROWS = 5;
static_assert(HEADER_ROWS - 1 == DISPLAY_SPARE_ROW,
              "a 24-row terminal goes without the header's bottom edge");

constexpr int HEADER_OUTER = 0x02;
constexpr int HEADER_INNER = 0x30;
constexpr int HEADER_TEXT = 0x0F;

constexpr int KEY_BAR_KEYS = 0x30;
constexpr int KEY_BAR_EMPTY = 0x00;
constexpr int KEY_BAR_HINT = 0x07;

const char* const KEY_NAMES[SCREEN_KEY_SLOTS] = {
    "  F1  ", "  F2  ", "  F3  ", "  F4  ", "  F5  ",
    "  F6  ", "  F7  ", "  F8  ", "  F9  ", "  F10 ",
};

// When win_move refuses the position, nothing is written.
void text_at(Window* w, int row, int column, const char* text) {
  if (win_move(w, row, column)) win_add_text(w, text);
}

int length_of(const char* text) { return text == nullptr ? 0 : static_cast<int>(strlen(text)); }

}  // namespace

// The display comes first because the windows and the entry mode depend on it; entry_mode takes
// the mode as display_start left it.
int screen_start(void) {
  if (!display_start()) return 0;
  video_state.entry_mode = video_state.mode;
  header_window = win_new(HEADER_ROWS, 81, 0, 0);
  if (header_window == nullptr) return 0;
  key_bar_window = win_new(3, 80, 22, 0);
  if (key_bar_window == nullptr) return 0;
  return 1;
}

int screen_end(void) {
  win_delete(header_window);
  header_window = nullptr;
  win_delete(key_bar_window);
  key_bar_window = nullptr;
  return display_end();
}

int screen_header(Window* window, const char* maker, const char* title, const char* screen_name,
                  const char* level) {
  if (window == nullptr) return 0;
  win_erase(window);
  win_box(window, HEADER_OUTER, 0, 0, HEADER_ROWS - 1, 0, 79);
  win_box(window, HEADER_INNER, 0, 1, 3, 1, 78);
  win_set_attr(window, HEADER_TEXT);
  // Half the length is taken from column 40, so a title of 10 characters starts in column 35.
  if (title != nullptr) text_at(window, 2, 40 - length_of(title) / 2, title);
  if (maker != nullptr) text_at(window, 0, 2, maker);
  if (screen_name != nullptr) text_at(window, 2, 5, screen_name);
  if (level != nullptr) text_at(window, 2, 75 - length_of(level), level);
  return win_copy(window, video_state.screen_image);
}

int key_bar_draw(Window* window, const char* const* labels) {
  if (window == nullptr) return 0;
  for (int i = 0; i < SCREEN_KEY_SLOTS; i++) {
    // Slots are 8 columns apart and 6 wide: F1 starts in column 1, F2 in column 9 and F10 in
    // column 73, which ends in column 78 of the 80.
    int column = 1 + 8 * i;
    const char* label = labels != nullptr ? labels[i] : nullptr;
    win_set_attr(window, KEY_BAR_KEYS);
    text_at(window, 0, column, KEY_NAMES[i]);
    if (label != nullptr && label[0] != 0) {
      text_at(window, 1, column, label);
      win_set_attr(window, 0);
    } else {
      win_set_attr(window, KEY_BAR_EMPTY);
      // The window is not erased between calls, so a label from an earlier form would stay visible
      // without these blanks. For the same reason a label should fill all six cells.
      text_at(window, 1, column, "      ");
    }
  }
  win_text_at(window, KEY_BAR_HINT, 2, 15, "Press F9 for field help, Shift F9 for window help");
  return win_copy(window, video_state.screen_image);
}

int message_box(int attribute, const char* line1, int mode, const char* line2) {
  if (line1 == nullptr) line1 = "";
  // An unknown mode takes the stand-by entry here, and since waits tests the mode itself, it never
  // waits either.
  const MessageMode& m =
      MESSAGE_MODES[(mode >= MSG_WAIT && mode <= MSG_YESNO) ? mode : MSG_STANDBY];
  bool waits = (mode == MSG_WAIT);

  // Without a screen (line mode, or a terminal that could not start) the box
  // is one line on standard error.
  if (video_state.screen_image == nullptr || video_state.work_screen == nullptr) {
    if (m.beeps) key_beep();
    term_message(line1, line2, m.prompt);
    return 1;
  }

  int rows = line2 != nullptr ? 8 : 7;
  int prompt_row = line2 != nullptr ? 5 : 4;
  // On a screen larger than 80x25 (one that follows the terminal's size)
  // the box keeps to the middle.
  const int down = video_state.rows > TERM_ROWS ? (video_state.rows - TERM_ROWS) / 2 : 0;
  // With 120 columns against a base of 80 the shift is 20, so the box starts in column 30 instead
  // of 10.
  const int across =
      video_state.columns > TERM_COLUMNS ? (video_state.columns - TERM_COLUMNS) / 2 : 0;
  Window* box = win_new(rows, BOX_COLUMNS, BOX_TOP + down, BOX_LEFT + across);
  if (box == nullptr) return 0;
  // The copy must be taken before the box is refreshed, as it is what the last line restores.
  // work_screen is one shared buffer, so a caller that needs its own saved screen across a message
  // must keep it elsewhere.
  win_copy(video_state.screen_image, video_state.work_screen);
  win_box(box, BOX_FRAME, 0, 0, rows - 1, 0, BOX_COLUMNS - 1);
  win_set_attr(box, attribute);
  int column = 30 - length_of(line1) / 2;
  text_at(box, 2, column, line1);
  if (line2 != nullptr) text_at(box, 3, column, line2);
  if (m.beeps) key_beep();
  text_at(box, prompt_row, m.column, m.prompt);
  win_refresh(box);
  // A nonzero result cancels the key wait. For MSG_CHOICE and MSG_YESNO the answer is left for the
  // caller to read.
  if (term_message(line1, line2, m.prompt)) waits = false;
  if (waits) key_read();
  win_delete(box);
  return win_copy(video_state.work_screen, video_state.screen_image);
}

void message_notice(int wait, const char* line1, const char* line2, void* context) {
  (void)context;
  message_box(MSG_ATTRIBUTE, line1, wait ? MSG_WAIT : MSG_STANDBY, line2);
}
