#pragma once
// Screen furniture of the interactive programs: start and end of the screen,
// the header window (screen rows 0-4) and the key-bar window (rows 22-24),
// and the message box.
#include "screen/window.h"

// message_box modes; any other value behaves like MSG_STANDBY.
enum {
  MSG_WAIT = 0,     // beeps, "Press enter to continue.", waits for one key
  MSG_STANDBY = 1,  // "Please Stand By.", returns at once
  MSG_CHOICE = 2,   // beeps, "Please enter choice.", returns at once
  MSG_YESNO = 3,    // beeps, "Press 'Y' to continue, 'N' to return.", returns at once
};

inline constexpr int MSG_ATTRIBUTE = 0x0E;  // what every caller passes

inline constexpr int SCREEN_KEY_SLOTS = 10;

// The two fixed windows; null outside screen_start..screen_end.
extern Window* header_window;   // 5 x 81 at (0, 0)
extern Window* key_bar_window;  // 3 x 80 at (22, 0)

// display_start, then the header and key-bar windows. 1 when all is ready;
// 0 at the first failure (the terminal cannot be used: a message is on
// standard error and message boxes go to standard error as lines).
int screen_start(void);

// Deletes the two windows, then display_end. Result of display_end.
int screen_end(void);

// Paints the header into window (the header window): an outer frame in 02h,
// an inner frame in 30h, title centred on row 2, maker line over the top
// edge at column 2, screen name at row 2 column 5, level code ending in
// column 74, all texts in 0Fh as plain text. Copied into the screen image,
// not refreshed. Result of the copy (0 for a null window).
int screen_header(Window* window, const char* maker, const char* title, const char* screen_name,
                  const char* level);

// Paints the ten key slots into window (the key-bar window): key names
// "  F1  ".."  F10 " in 30h on row 0, labels[i] in 30h on row 1 (a null or
// empty label: six blanks in 00h), the help hint in 07h on row 2. labels
// holds SCREEN_KEY_SLOTS pointers (the form's key labels). Copied into the
// screen image, not refreshed. Result of the copy (0 for a null window).
int key_bar_draw(Window* window, const char* const* labels);

// Shows a framed message in the middle of the screen (rows 10-16, columns
// 10-70; rows 10-17 with a line 2; on a screen larger than 80x25 as far
// from its middle) with the prompt of mode, and in MSG_WAIT
// reads one key and drops it. The box stays on the terminal until the next
// refresh, while the screen image is already back as before. line2 may be
// null. 1 after the box was shown; 0 when its window cannot be created. In
// line mode (and when the screen could not start) the box is one line on
// standard error and MSG_WAIT does not wait.
int message_box(int attribute, const char* line1, int mode, const char* line2);

// A notice of the link shown as its box: MSG_WAIT when `wait` is 1, else
// MSG_STANDBY, in MSG_ATTRIBUTE (`context` is not used). The programs
// install it as the link's notice hook.
void message_notice(int wait, const char* line1, const char* line2, void* context);
