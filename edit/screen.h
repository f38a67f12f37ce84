// The channel editor's screen: one page per mode with a grid of its
// channels (number and name frozen on the left, the other columns of the
// text form scrolling), pages of options built from the text layout
// table, the key bar, help, pick lists, and the edit line where a cell is
// typed. Every change goes through the document (edit/doc.h). A value that
// would not read back from a radio as written is marked in its cell and said
// on the line under the grid while the cursor is on it.
#pragma once

#include <string>
#include <vector>

#include "compare/readback.h"
#include "edit/doc.h"
#include "screen/grid.h"

// Where the document came from and goes back to.
struct EditFile {
  std::string path;
  int is_text = 0;  // save as the text form (else the 14060-byte file)
};

struct EditScreen {
  EditDoc doc;
  EditFile file;
  int mode = 1;                               // the mode shown
  int page = 0;                               // 0: channels; 1 + section: an options page
  Grid grid;                                  // the channel grid of the mode shown
  Grid options;                               // the rows of an options page
  int mark = 0;                               // first channel of the marked block; 0: none
  std::vector<PersonalityChannel> clipboard;  // rows copied (F5), pasted with F6
  std::string message;                        // the status line until the next key
  int message_is_error = 0;
  int done = 0;  // 1 once the user has chosen to leave
  // What would not read back from a radio as written (compare/readback.h),
  // worked out again whenever the file has changed since `noted`.
  std::vector<ReadbackNote> notes;
  PersonalityFile noted{};
  int notes_ready = 0;
};

// Sets the screen up for `doc` (already opened) and `file`.
void edit_screen_init(EditScreen* s);

// The editor's windows below the header, between screen_start and
// screen_end, made again for a terminal that changed its size
// (edit_screen_run opens and closes them itself). 1 when open.
int edit_screen_open(void);
void edit_screen_close(void);

// Draws the whole screen into the screen image and presents it.
void edit_screen_draw(EditScreen* s);

// Acts on one key as term_read_key gives it (a character, or TERM_SCAN plus
// a scan code). Keys that need more (the edit line, a pick list, a
// question) read them from the terminal themselves.
void edit_screen_key(EditScreen* s, int key);

// Runs the screen from screen_start to the user's way out, at the
// terminal's own size when the program asked for it (term_whole_window).
// Returns 0 (left with everything saved or dropped on purpose), 1 when the
// screen could not start, 2 when the terminal is smaller than 80 x 25.
int edit_screen_run(EditScreen* s);

// Saves the document to its file in its own form (atomic; the text as the
// export writes it), after the writer's checks. 1, or 0 with the reason in
// `error` (nothing is written then).
int edit_save(EditScreen* s, std::string* error);

// The channel table of the document as CSV (text/table.h) into `path`, or
// read from `path` into the document as one change. 1, or 0 with the
// reason or the table's faults.
int edit_export_table(const EditScreen& s, const char* path, std::string* error);
int edit_import_table(EditScreen* s, const char* path, std::string* error);
