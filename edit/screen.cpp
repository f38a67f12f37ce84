/*
 * Runs the full-screen editor: a loop draws the screen, waits for a key and gives it to an action,
 * until one sets `done`. EditScreen carries the document, the cursor grids, the mark, the copied
 * rows and the message, while the two windows are shared by the functions here. Actions change the
 * document through the functions of edit/doc and report with say. fit_grid then brings mode,
 * cursor and mark back within the document before the next draw or key. Page 0 is the channel
 * grid; page n above 0 shows options section n - 1.
 */
#include "edit/screen.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "compare/readback.h"
#include "data/check.h"
#include "data/encoding.h"
#include "data/guard_table.h"
#include "platform/store.h"
#include "platform/term.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "screen/message.h"
#include "screen/window.h"
#include "text/channel.h"
#include "text/csv.h"
#include "text/layout.h"
#include "text/table.h"
#include "text/text.h"
#include "text/value.h"

namespace {

// ---- Keys as the terminal gives them ----------------------------------------
constexpr int K_ENTER = 0x0D;
constexpr int K_ESC = 0x1B;
// Ctrl-C: in a question or a list it cancels as Esc does; on the grid it
// leaves as F10 does, asking first when there are unsaved changes.
constexpr int K_CTRL_C = 0x03;
constexpr int K_TAB = 0x09;
constexpr int K_BACKSPACE = 0x08;
constexpr int K_SPACE = ' ';
// Ctrl with a letter arrives as the letter's place in the alphabet: Ctrl-B is 2, Ctrl-T is 20
// (0x14). Ctrl-H and Ctrl-I therefore cannot be commands of their own, being the same codes as
// Backspace and Tab.
constexpr int K_CTRL_B = 0x02;
constexpr int K_CTRL_D = 0x04;
constexpr int K_CTRL_F = 0x06;
constexpr int K_CTRL_K = 0x0B;
constexpr int K_CTRL_L = 0x0C;
constexpr int K_CTRL_N = 0x0E;
constexpr int K_CTRL_O = 0x0F;
constexpr int K_CTRL_R = 0x12;
constexpr int K_CTRL_T = 0x14;
constexpr int K_CTRL_U = 0x15;
constexpr int K_DELETE_CHAR = 0x7F;
// The offset keeps special keys apart from characters: F1 has scan code 0x3B, which is also the
// character ';'.
constexpr int scan(int code) { return TERM_SCAN + code; }
constexpr int K_BACKTAB = scan(0x0F);
constexpr int K_F1 = scan(0x3B), K_F2 = scan(0x3C), K_F3 = scan(0x3D), K_F4 = scan(0x3E),
              K_F5 = scan(0x3F), K_F6 = scan(0x40), K_F7 = scan(0x41), K_F8 = scan(0x42),
              K_F9 = scan(0x43), K_F10 = scan(0x44), K_SHIFT_F9 = scan(0x5C);
constexpr int K_HOME = scan(0x47), K_UP = scan(0x48), K_PGUP = scan(0x49), K_LEFT = scan(0x4B),
              K_RIGHT = scan(0x4D), K_END = scan(0x4F), K_DOWN = scan(0x50),
              K_PGDN = scan(0x51), K_INS = scan(0x52), K_DEL = scan(0x53);

// The grid's moves by the terminal's keys.
constexpr struct {
  int key;
  int grid_key;
} GRID_KEYS[] = {
    {K_UP, KC_UP},     {K_DOWN, KC_DOWN}, {K_LEFT, KC_LEFT}, {K_RIGHT, KC_RIGHT},
    {K_HOME, KC_HOME}, {K_END, KC_END},   {K_PGUP, KC_PGUP}, {K_PGDN, KC_PGDN},
    {K_TAB, KC_TAB},   {K_BACKTAB, KC_BACKTAB},
};

// ---- The channel grid's columns ----------------------------------------------
// Type marks: # number, . frequency in MHz, ~ guard, ? Y/N flag, % hex, " text.
constexpr GridColumn CHANNEL_COLUMNS[] = {
    {"ch", 3, '#'},    {"name", 6, '"'},  {"tx", 9, '.'},   {"rx", 9, '.'},
    {"txgrd", 6, '~'}, {"rxgrd", 6, '~'}, {"cct", 4, '#'},  {"tne", 4, '?'},
    {"hi", 3, '?'},    {"ko", 3, '?'},    {"scn", 4, '?'},  {"os", 3, '?'},
    {"lit", 4, '?'},   {"t99", 4, '?'},   {"tq", 3, '?'},   {"key", 4, '#'},
    {"ta", 3, '%'},    {"ra", 3, '%'},
};
// Runs in step with CHANNEL_COLUMNS: entry i is the key whose text column i shows. A column that
// is added or moved must be added or moved in both tables.
constexpr int CHANNEL_COLUMN_KEYS[] = {CK_CH,  CK_NAME, CK_TX,  CK_RX, CK_TX_GUARD, CK_RX_GUARD,
                                       CK_CCT, CK_TNE,  CK_HI,  CK_KO, CK_SCN,      CK_OS,
                                       CK_LIT, CK_T99,  CK_TQ,  CK_KEY, CK_TA,      CK_RA};
constexpr int CHANNEL_COLUMN_COUNT = sizeof CHANNEL_COLUMNS / sizeof CHANNEL_COLUMNS[0];
static_assert(sizeof CHANNEL_COLUMN_KEYS / sizeof CHANNEL_COLUMN_KEYS[0] == CHANNEL_COLUMN_COUNT,
              "a key for every column");
// A channel key added to the text form stops the build here until it has a column in the grid.
static_assert(CHANNEL_COLUMN_COUNT == CK_COUNT, "every key of a channel line is a column");

constexpr GridColumn OPTION_COLUMNS[] = {
    {"option", 26, 0},
    {"value", 34, 0},
    {"allowed", 60, 0},
};

// Slot i stands for key F(i + 1). The labels only draw the bar; what a key does is set in
// CHANNEL_ACTIONS and edit_screen_key, so both must be changed together.
const char* const CHANNEL_KEY_LABELS[SCREEN_KEY_SLOTS] = {
    " Save ", " List ", " Mode+", " Mode-", " Copy ", " Paste", " Undo ", " Redo ", " Help ",
    " Quit "};
// The null slots are F2, F5 and F6, which have no action on the options pages.
const char* const OPTION_KEY_LABELS[SCREEN_KEY_SLOTS] = {
    " Save ", nullptr, " Page+", " Page-", nullptr, nullptr, " Undo ", " Redo ", " Help ",
    " Back "};

// ---- Screen geometry (rows of the body window, which starts below the header) --
constexpr int HEADER_ROWS = 5;
constexpr int KEY_BAR_ROWS = 3;
constexpr int BODY_MODE_LINE = 0;
constexpr int BODY_GRID = 1;  // the grid's header row; its rows below

constexpr int ATTR_MODE_LINE = 0x0B;
constexpr int ATTR_STATUS = 0x07;
constexpr int ATTR_ERROR = 0x0C;
constexpr int ATTR_EDIT = 0x70;
constexpr int ATTR_MARKED = 0x1F;
constexpr int ATTR_READBACK = 0x0E;  // a value that would not read back as written

// Null until edit_screen_open makes it and again after edit_screen_close. The drawing and asking
// functions below use it without a test, so they may run only while the windows are open.
Window* body = nullptr;
Window* keys = nullptr;  // the key bar, on the screen's last three rows

// A screen of 25 rows leaves 25 - 5 - 3 = 17. The lower limits matter for a terminal shrunk during
// the run, as edit_screen_run tests the size only at the start.
int body_rows() { return std::max(6, int(video_state.rows) - HEADER_ROWS - KEY_BAR_ROWS); }
int body_columns() { return std::max(80, int(video_state.columns)); }
int status_row() { return body_rows() - 1; }
// Three body rows are not grid rows: the mode line, the grid's header and the status line. With 17
// body rows, 14 channels show on rows 2 to 15 and the status line is row 16.
int grid_rows() { return body_rows() - 3; }

const PersonalityFile& pf_of(const EditScreen& s) { return s.doc.pf; }
int range_of(const EditScreen& s) { return personality_range(s.doc.pf); }

// ---- What would not read back ----------------------------------------------------
void refresh_notes(EditScreen* s) {
  // The check runs again only when the file's bytes differ from those last checked, so moving the
  // cursor does not repeat it. `notes_ready` covers the first call, when `noted` holds no checked
  // file yet.
  if (s->notes_ready && std::memcmp(&s->noted, &s->doc.pf, sizeof s->noted) == 0) return;
  s->notes.clear();
  readback_check(s->doc.pf, 0, s->notes);
  s->noted = s->doc.pf;
  s->notes_ready = 1;
}

// The note on `name` ("mode 2 channel 3 rx_guard", "kostar.id"), or null.
const ReadbackNote* note_on(const EditScreen& s, const std::string& name) {
  // The result points into `notes` and is good only until refresh_notes clears that list.
  for (const ReadbackNote& note : s.notes)
    if (note.name == name) return &note;
  return nullptr;
}

// Must match the names readback_check gives its notes, letter for letter, since note_on compares
// whole strings. There is no colon here, unlike in edit_cell_name.
std::string cell_note_name(int mode, int channel, int key) {
  return "mode " + std::to_string(mode) + " channel " + std::to_string(channel) + " " +
         CHANNEL_KEYS[key];
}

// ---- Options pages -----------------------------------------------------------
// The values of the options page of section `section`, lists by element.
std::vector<TextValueName> option_names(int section) {
  std::vector<TextValueName> names;
  if (section < 0 || section >= TEXT_SECTION_COUNT) return names;
  const TextSection& sec = TEXT_SECTIONS[section];
  for (int f = 0; f < sec.count; f++) {
    const TextField& field = sec.fields[f];
    const bool list = field.kind == TK_MODE_BOOLS || field.kind == TK_MODE_BYTES ||
                      field.kind == TK_DECIMALS || field.kind == TK_HEXES || field.kind == TK_TEXTS;
    if (!list) {
      // Element 0 marks a single value; list elements count from 1. option_cell relies on this to
      // add ".3" to a list's name and nothing to a single one.
      names.push_back(TextValueName{&sec, &field, 0});
      continue;
    }
    for (int e = 1; e <= text_field_elements(field); e++)
      names.push_back(TextValueName{&sec, &field, e});
  }
  return names;
}

int section_of(const EditScreen& s) { return s.page - 1; }

struct OptionContext {
  const EditScreen* s;
  const std::vector<TextValueName>* names;
};

// Called by grid_draw for each cell. The returned attribute marks a value with a note, and 0 asks
// for no special colour. `row` indexes the same list from which fit_grid took the row count.
int option_cell(void* context, int row, int column, char* out, size_t size) {
  const OptionContext& c = *static_cast<OptionContext*>(context);
  const TextValueName& name = (*c.names)[size_t(row)];
  std::string text;
  if (column == 0)
    text = std::string(name.field->key) + (name.element ? "." + std::to_string(name.element) : "");
  else if (column == 1)
    text = text_value_get(pf_of(*c.s), name);
  else
    text = text_value_rule(name);
  std::snprintf(out, size, "%s", text.c_str());
  return column == 1 && note_on(*c.s, text_value_name(name)) ? ATTR_READBACK : 0;
}

// ---- The channel grid -----------------------------------------------------------
int channel_key_at(int column) {
  // A column outside the table counts as the channel number, which the editing actions refuse to
  // change.
  return column >= 0 && column < CHANNEL_COLUMN_COUNT ? CHANNEL_COLUMN_KEYS[column] : CK_CH;
}

int cursor_key(const EditScreen& s) { return channel_key_at(s.grid.column); }
int cursor_channel(const EditScreen& s) { return s.grid.row + 1; }

// The marked block: channels first..last (the cursor's alone without a mark).
void block_of(const EditScreen& s, int* first, int* last) {
  const int here = cursor_channel(s);
  // The mark may lie on either side of the cursor, so the ends are put in order: mark 7 with the
  // cursor on 4 gives 4..7. It is also held to the row count, in case rows have gone since it was
  // set.
  const int mark = s.mark > 0 ? std::min(s.mark, s.grid.row_count) : here;
  *first = std::min(mark, here);
  *last = std::max(mark, here);
}

int channel_cell(void* context, int row, int column, char* out, size_t size) {
  const EditScreen& s = *static_cast<const EditScreen*>(context);
  const int channel = row + 1;
  const PersonalityChannel& ch = *personality_channel(pf_of(s), s.mode, channel);
  const int key = channel_key_at(column);
  const std::string text =
      key == CK_CH ? std::to_string(channel) : text_channel_cell(ch, range_of(s), key);
  // Numbers to the right of their column, as the text form writes them.
  const int width = CHANNEL_COLUMNS[column].width;
  const bool right = key == CK_CH || key == CK_TX || key == CK_RX || key == CK_CCT;
  // "%*s" pads on the left to the given width; width 0 leaves the text at the left edge.
  std::snprintf(out, size, "%*s", right ? width : 0, text.c_str());
  // The block's colour comes before the readback colour, so a marked cell does not show its note
  // until the mark is gone.
  if (s.mark > 0) {
    int first, last;
    block_of(s, &first, &last);
    if (channel >= first && channel <= last) return ATTR_MARKED;
  }
  // The test for an empty list comes first because building a name and searching for it in every
  // cell is needless work when there are no notes.
  if (!s.notes.empty() && key != CK_CH && note_on(s, cell_note_name(s.mode, channel, key)))
    return ATTR_READBACK;
  return 0;
}

// Sets the grid to the mode shown, keeping the cursor where it can stay.
void fit_grid(EditScreen* s) {
  // The inner max keeps the clamp's bounds in order even when the count is 0. After the last mode
  // is removed, this is what moves the screen to the mode before it.
  s->mode = std::clamp(s->mode, 1, std::max(1, edit_mode_count(s->doc)));
  s->grid.columns = CHANNEL_COLUMNS;
  s->grid.column_count = CHANNEL_COLUMN_COUNT;
  s->grid.frozen = 2;
  s->grid.row_count = edit_channel_count(s->doc, s->mode);
  s->grid.rows_shown = grid_rows();
  s->grid.width = body_columns();
  // The first two columns are frozen, so the scrolled part can start at column 2 at the earliest.
  if (s->grid.left < 2) s->grid.left = 2;
  grid_clamp(&s->grid);
  // An undo or a change of mode can leave the mark below the last row; the block is then given up.
  if (s->mark > s->grid.row_count) s->mark = 0;
  if (s->page > 0) {
    s->options.columns = OPTION_COLUMNS;
    s->options.column_count = 3;
    s->options.frozen = 1;
    // Rows are counted from option_names, the list the cells and the keys index as well, so a
    // clamped cursor row is a valid index in it.
    s->options.row_count = int(option_names(section_of(*s)).size());
    s->options.rows_shown = grid_rows();
    s->options.width = body_columns();
    if (s->options.left < 1) s->options.left = 1;
    grid_clamp(&s->options);
  }
}

void say(EditScreen* s, const std::string& text, int is_error = 0) {
  s->message = text;
  s->message_is_error = is_error;
}

// ---- Drawing ------------------------------------------------------------------
void put_line(int row, int attribute, const std::string& text) {
  // Cut and then padded to the full width, so that a short line wipes out what a longer one left
  // behind.
  std::string line = text.substr(0, size_t(body_columns()));
  line.resize(size_t(body_columns()), ' ');
  win_text_at(body, attribute, row, 0, line.c_str());
}

std::string cell_help(const EditScreen& s) {
  if (s.page > 0) {
    // The list is made afresh from the section, so the row is a valid index only after fit_grid
    // has clamped the cursor to this page.
    const std::vector<TextValueName> names = option_names(section_of(s));
    if (names.empty()) return "";
    const TextValueName& name = names[size_t(s.options.row)];
    return text_value_name(name) + ": " + text_value_rule(name);
  }
  const int key = cursor_key(s);
  return std::string(CHANNEL_KEYS[key]) + ": " + text_channel_meaning(key) + " (" +
         text_channel_rule(range_of(s), key) + ")";
}

// The note on the value under the cursor, or null.
const ReadbackNote* cursor_note(const EditScreen& s) {
  if (s.page > 0) {
    const std::vector<TextValueName> names = option_names(section_of(s));
    if (names.empty()) return nullptr;
    return note_on(s, text_value_name(names[size_t(s.options.row)]));
  }
  // The channel number is no stored value and can have no note.
  if (s.grid.row_count == 0 || cursor_key(s) == CK_CH) return nullptr;
  return note_on(s, cell_note_name(s.mode, cursor_channel(s), cursor_key(s)));
}

void draw_status(const EditScreen& s) {
  // One line serves three uses, the most urgent first: the last action's message, then the note on
  // the cell, then its help. edit_screen_key clears the message, so the other two come back with
  // the next key.
  const ReadbackNote* note = cursor_note(s);
  if (!s.message.empty())
    put_line(status_row(), s.message_is_error ? ATTR_ERROR : ATTR_STATUS, " " + s.message);
  else if (note)
    put_line(status_row(), ATTR_READBACK, " from a radio: " + note->text);
  else
    put_line(status_row(), ATTR_STATUS, " " + cell_help(s));
}

std::string mode_line(const EditScreen& s) {
  // One byte more than the name's size, for the terminator.
  char name[PERS_MODE_NAME_SIZE + 1];
  personality_text(pf_of(s), pf_mode_name_text(s.mode), name);
  std::string left;
  if (s.page > 0) {
    left = " Options [" + std::string(TEXT_SECTIONS[section_of(s)].name) + "]  page " +
           std::to_string(s.page) + " of " + std::to_string(TEXT_SECTION_COUNT);
  } else {
    left = " Mode " + std::to_string(s.mode) + " of " + std::to_string(edit_mode_count(s.doc)) +
           ": " + name + "   " + std::to_string(s.grid.row_count) + " channels, " +
           std::to_string(personality_total_channels(pf_of(s))) + " of 74 in all";
  }
  std::string right = s.file.path + (edit_modified(s.doc) ? "  [modified]" : "") + " ";
  const int room = body_columns() - int(left.size()) - 2;
  // A path too long for the line loses its beginning, so the file name and "[modified]" at its end
  // stay in sight.
  if (int(right.size()) > room) right = right.substr(right.size() - size_t(std::max(0, room)));
  // The padding fills the line exactly: with 80 columns, 50 characters on the left and 20 on the
  // right, room is 28 and 8 + 2 blanks go between.
  return left + std::string(size_t(std::max(0, room - int(right.size())) + 2), ' ') + right;
}

void draw_all(EditScreen* s, int cursor_hidden) {
  // Comes first, because everything drawn below indexes by mode, row and section and needs them
  // within the document. The notes must be fresh before the cells ask for their colours.
  fit_grid(s);
  refresh_notes(s);
  screen_header(header_window, "ZAN TQ", "Channel Editor",
                s->page > 0 ? "Options" : "Channels", "radedit");
  key_bar_draw(keys, s->page > 0 ? OPTION_KEY_LABELS : CHANNEL_KEY_LABELS);
  put_line(BODY_MODE_LINE, ATTR_MODE_LINE, mode_line(*s));
  int cursor_row = status_row(), cursor_column = 0;
  if (s->page > 0) {
    const std::vector<TextValueName> names = option_names(section_of(*s));
    OptionContext context{s, &names};
    grid_draw(body, BODY_GRID, 0, s->options, option_cell, &context);
    // One row is added for the grid's header: row 20 with row 10 at the top stands on body row 1 +
    // 1 + 10 = 12.
    cursor_row = BODY_GRID + 1 + s->options.row - s->options.top;
  } else {
    grid_draw(body, BODY_GRID, 0, s->grid, channel_cell, s);
    cursor_row = BODY_GRID + 1 + s->grid.row - s->grid.top;
    GridPlace places[GRID_PLACES_MAX];
    // grid_places tells which columns are on the screen and where. If the cursor's column is not
    // among them, the terminal cursor stays at column 0.
    const int n = grid_places(s->grid, places);
    for (int i = 0; i < n; i++)
      if (places[i].column == s->grid.column) cursor_column = places[i].x;
  }
  draw_status(*s);
  // The move comes after the last text is written, so that the cursor ends on the chosen cell and
  // not behind the status line.
  win_move(body, cursor_row, cursor_column);
  term_cursor_shape(cursor_hidden ? TERM_CURSOR_HIDDEN : DISPLAY_CURSOR_OVERWRITE);
  win_refresh(body);
}

// ---- The edit line, questions and lists ------------------------------------------
// Reads a line on the status row after `prompt`, starting from `text`.
// 1 with the line on Enter; 0 on Esc, F10 or Ctrl-C (text unchanged).
int ask_line(EditScreen* s, const std::string& prompt, std::string* text) {
  // The typing goes on in a copy, which is how a cancelled question leaves the caller's text
  // alone.
  std::string line = *text;
  size_t at = line.size();
  // put_line is given the prompt with a blank before it, hence the 1.
  const int start = int(prompt.size()) + 1;
  const int room = std::max(8, body_columns() - start - 1);
  for (;;) {
    put_line(status_row(), ATTR_STATUS, " " + prompt);
    // A line longer than its field scrolls so that the cursor stays inside. With room for 20 and
    // the cursor at 30, the text shows from 11 and the cursor stands in the last cell.
    const size_t from = at > size_t(room) - 1 ? at - size_t(room) + 1 : 0;
    std::string shown = line.substr(from, size_t(room));
    shown.resize(size_t(room), ' ');
    win_text_at(body, ATTR_EDIT, status_row(), start, shown.c_str());
    win_move(body, status_row(), start + int(at - from));
    term_cursor_shape(DISPLAY_CURSOR_INSERT);
    win_refresh(body);
    const int key = term_read_key();
    if (key == K_ENTER) {
      *text = line;
      return 1;
    }
    if (key == K_ESC || key == K_F10 || key == K_CTRL_C) return 0;
    // Terminals send either code for the Backspace key, so both delete to the left; K_DEL deletes
    // under the cursor.
    if (key == K_BACKSPACE || key == K_DELETE_CHAR) {
      if (at > 0) line.erase(--at, 1);
    } else if (key == K_DEL) {
      if (at < line.size()) line.erase(at, 1);
    } else if (key == K_LEFT) {
      if (at > 0) at--;
    } else if (key == K_RIGHT) {
      if (at < line.size()) at++;
    } else if (key == K_CTRL_U) {
      // Inside a question Ctrl-U empties the line; on the channel grid the same key moves a row
      // up.
      line.clear();
      at = 0;
    } else if (key == K_HOME) {
      at = 0;
    } else if (key == K_END) {
      at = line.size();
    } else if (key >= 0x20 && key <= 0x7E && line.size() < 240) {
      // Only printable ASCII below the length limit gets here, so control codes and unused special
      // keys are dropped without a word.
      line.insert(at++, 1, char(key));
    }
    (void)s;
  }
}

// Y: 1; N, Esc, F10 or Ctrl-C: 0; any other key is asked again.
int ask_yes_no(EditScreen* s, const std::string& question) {
  for (;;) {
    // Written again on each pass, so an answer that is neither yes nor no just shows the question
    // once more.
    put_line(status_row(), ATTR_ERROR, " " + question + " (Y/N)");
    win_move(body, status_row(), 0);
    win_refresh(body);
    const int key = term_read_key();
    if (key == 'y' || key == 'Y') return 1;
    if (key == 'n' || key == 'N' || key == K_ESC || key == K_F10 || key == K_CTRL_C) return 0;
    (void)s;
  }
}

int list_cell(void* context, int row, int, char* out, size_t size) {
  // The items were const before pick cast them to fit the void pointer, so they are only read
  // here.
  const auto& items = *static_cast<const std::vector<std::string>*>(context);
  std::snprintf(out, size, " %s", items[size_t(row)].c_str());
  return 0;
}

// A pick list in a framed window over the grid: Up, Down, PgUp, PgDn, Home
// (the first), End (the last), Enter takes, Esc leaves. 1 with `*chosen`.
int pick(EditScreen* s, const std::string& title, const std::vector<std::string>& items,
         int start, int* chosen) {
  if (items.empty()) return 0;
  // Room for the longest text: "Tones and digital codes" has 23 characters, which gives 25 and,
  // with the frame, 27 columns. The title is later cut to 27 - 4 = 23 and so fits whole.
  size_t wide = title.size() + 2;
  for (const std::string& item : items) wide = std::max(wide, item.size() + 3);
  const int columns = std::min(int(wide) + 2, body_columns() - 4);
  // At most two rows fewer than the grid shows, plus two for the frame. On a 25-row screen this
  // makes 12 items in a window of 14 rows; longer lists scroll.
  const int rows = std::min(int(items.size()), grid_rows() - 2) + 2;
  const int top = HEADER_ROWS + 2, left = std::max(2, (body_columns() - columns) / 2);
  Window* w = win_new(rows, columns, top, left);
  if (w == nullptr) return 0;
  GridColumn column{"", columns - 2, 0};
  Grid g;
  g.columns = &column;
  g.column_count = 1;
  g.row_count = int(items.size());
  g.rows_shown = rows - 2;
  g.width = columns - 1;  // the last cell of the grid is the ">" column, here the frame
  // Clamped so that a caller may give any start row; the list is known not to be empty here.
  grid_go(&g, std::clamp(start, 0, int(items.size()) - 1), 0);
  int result = 0;
  for (;;) {
    win_erase(w);
    win_box(w, 0x0E, WIN_BOX_DOUBLE, 0, rows - 1, 0, columns - 1);
    win_text_at(w, 0x0E, 0, 2, title.substr(0, size_t(columns - 4)).c_str());
    // The grid's header row goes under the frame's top line.
    grid_draw(w, 0, 1, g, list_cell, const_cast<std::vector<std::string>*>(&items));
    // The grid has just written over the frame's top line and right side, so frame and title are
    // drawn once more on top.
    win_box(w, 0x0E, WIN_BOX_DOUBLE, 0, rows - 1, 0, columns - 1);
    win_text_at(w, 0x0E, 0, 2, title.substr(0, size_t(columns - 4)).c_str());
    win_move(w, 1 + g.row - g.top, 1);
    win_refresh(w);
    const int key = term_read_key();
    if (key == K_ENTER) {
      *chosen = g.row;
      result = 1;
      break;
    }
    if (key == K_ESC || key == K_F10 || key == K_CTRL_C) break;
    // Home and End go to the first and last item here. They are left out of the GRID_KEYS loop
    // below so that they do not also make the grid's own move.
    if (key == K_HOME) grid_go(&g, 0, 0);
    else if (key == K_END) grid_go(&g, g.row_count - 1, 0);
    for (const auto& k : GRID_KEYS)
      if (k.key == key && k.grid_key != KC_HOME && k.grid_key != KC_END) grid_move(&g, k.grid_key);
  }
  win_delete(w);
  (void)s;
  return result;
}

std::vector<std::string> guard_items() {
  std::vector<std::string> items{"None"};
  char buffer[16];
  for (uint16_t tone : standard_tones) {
    // Tones are held in tenths: 1072 is shown as 107.2.
    std::snprintf(buffer, sizeof buffer, "%u.%u", tone / 10, tone % 10);
    items.push_back(buffer);
  }
  for (const DigitalGuardRow& row : digital_guard_table) {
    // Codes are shown with three digits, so 23 becomes "023". pick_value finds the current guard
    // by comparing texts, so this form must be the one text_channel_cell gives.
    std::snprintf(buffer, sizeof buffer, "%03u", row.code);
    items.push_back(buffer);
  }
  return items;
}

std::vector<std::string> nearest_items(int range, double mhz, int transmit) {
  double near[12];
  // `n` is how many were found, which may be fewer than 12. With none the list is empty, and pick
  // returns at once without a window.
  const int n = text_frequency_nearest(range, mhz, transmit, near, 12);
  std::vector<std::string> items;
  for (int i = 0; i < n; i++) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%.5f", near[i]);
    items.push_back(buffer);
  }
  return items;
}

// ---- Actions --------------------------------------------------------------------
// Stores `text` into the cursor cell (or the marked block's cells of the
// column when `block`); a refused frequency offers the nearest ones the
// radio makes.
void store_cell(EditScreen* s, const std::string& text, int block) {
  int first = cursor_channel(*s), last = first;
  if (block) block_of(*s, &first, &last);
  const int key = cursor_key(*s);
  std::string error;
  if (edit_set_column(&s->doc, s->mode, first, last, key, text.c_str(), &error)) {
    say(s, "");
    return;
  }
  // Said before the list opens, so that leaving the list with Esc keeps the reason for the refusal
  // on the status line.
  say(s, error, 1);
  double mhz = 0;
  std::string number = text;
  // A decimal comma is read as a point for this search: "155,25" looks for frequencies near
  // 155.25. The text handed to edit_set_column above was the one typed.
  std::replace(number.begin(), number.end(), ',', '.');
  // sscanf alone would take 155 out of "155abc" and offer frequencies for a typing error. Only
  // digits with at most one point count as a number here.
  const bool plain_number =
      !number.empty() && std::count(number.begin(), number.end(), '.') <= 1 &&
      std::all_of(number.begin(), number.end(),
                  [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
  if ((key == CK_TX || key == CK_RX) && plain_number &&
      std::sscanf(number.c_str(), "%lf", &mhz) == 1 && mhz > 0) {
    const std::vector<std::string> near = nearest_items(range_of(*s), mhz, key == CK_TX);
    // Set by pick only when it returns 1, and read only then.
    int chosen;
    // The title is the message without its leading cell name, cut after the first ": ". The chosen
    // frequency goes to the same channels as the refused text, so a block is still set as one
    // change.
    if (pick(s, error.substr(error.find(": ") + 2), near, 0, &chosen) &&
        edit_set_column(&s->doc, s->mode, first, last, key, near[size_t(chosen)].c_str(), &error))
      say(s, "");
  }
}

void edit_cell(EditScreen* s, int first_key) {
  if (s->grid.row_count == 0) return;
  const int key = cursor_key(*s);
  if (key == CK_CH) {
    say(s, "channels are numbered in order: move a row with Ctrl-U and Ctrl-D");
    return;
  }
  const PersonalityChannel& ch = *personality_channel(pf_of(*s), s->mode, cursor_channel(*s));
  // A typed character starts a new text and so replaces the value, while Enter (0) opens the
  // present text for correction.
  std::string text = first_key ? std::string(1, char(first_key))
                               : text_channel_cell(ch, range_of(*s), key);
  if (ask_line(s, edit_cell_name(s->mode, cursor_channel(*s), key) + " =", &text))
    store_cell(s, text, 0);
}

void toggle_flag(EditScreen* s) {
  const int key = cursor_key(*s);
  // The test relies on the Y/N keys lying side by side from CK_TNE to CK_TQ. A new flag outside
  // that range would not be flipped, and help_for_cell and edit_screen_key use the same range.
  if (key < CK_TNE || key > CK_TQ || s->grid.row_count == 0) return;
  const PersonalityChannel& ch = *personality_channel(pf_of(*s), s->mode, cursor_channel(*s));
  store_cell(s, text_channel_cell(ch, range_of(*s), key) == "Y" ? "N" : "Y", 0);
}

void pick_value(EditScreen* s) {
  if (s->grid.row_count == 0) return;
  const int key = cursor_key(*s);
  const PersonalityChannel& ch = *personality_channel(pf_of(*s), s->mode, cursor_channel(*s));
  const std::string now = text_channel_cell(ch, range_of(*s), key);
  std::vector<std::string> items;
  std::string title;
  if (key == CK_TX_GUARD || key == CK_RX_GUARD) {
    items = guard_items();
    title = "Tones and digital codes";
  } else if (key == CK_TX || key == CK_RX) {
    double mhz = 0;
    // An empty transmit cell gives no number to search around, so the channel's receive frequency
    // serves as the centre.
    if (now.empty() || std::sscanf(now.c_str(), "%lf", &mhz) != 1)
      mhz = frequency_of_word(range_of(*s), channel_rx_code(ch));
    items = nearest_items(range_of(*s), mhz, key == CK_TX);
    title = "Nearest frequencies";
  } else {
    say(s, "no list for this column (lists: the frequencies and the guards)");
    return;
  }
  int start = 0;
  // The list opens on the present value when its text is among the items, and on the first item
  // otherwise.
  for (size_t i = 0; i < items.size(); i++)
    if (items[i] == now) start = int(i);
  int chosen;
  if (pick(s, title, items, start, &chosen)) store_cell(s, items[size_t(chosen)], 0);
}

void say_refusal(EditScreen* s, int ok, const std::string& error, const std::string& done) {
  if (ok)
    say(s, done);
  else
    say(s, error, 1);
}

void copy_rows(EditScreen* s) {
  int first, last;
  block_of(*s, &first, &last);
  // These are copies of the records, so they can be pasted after the originals are changed or
  // deleted, and more than once.
  s->clipboard = edit_rows(s->doc, s->mode, first, last);
  s->mark = 0;
  say(s, std::to_string(s->clipboard.size()) + " row" + (s->clipboard.size() == 1 ? "" : "s") +
             " copied: F6 puts them below the cursor, in this mode or another");
}

void paste_rows(EditScreen* s) {
  if (s->clipboard.empty()) {
    say(s, "nothing copied yet (F5 copies the row, or the block marked with Ctrl-B)", 1);
    return;
  }
  std::string error;
  // A channel number, counted from 1: with the cursor on channel 3 the rows go in before channel
  // 4. An empty mode has no row under the cursor, so they start at 1.
  const int at = s->grid.row_count == 0 ? 1 : cursor_channel(*s) + 1;
  const int ok = edit_insert_rows(&s->doc, s->mode, at, s->clipboard, &error);
  say_refusal(s, ok, error, std::to_string(s->clipboard.size()) + " rows put in");
  if (ok) grid_go(&s->grid, at - 1, s->grid.column), fit_grid(s);
}

void insert_row(EditScreen* s) {
  std::string error;
  const std::vector<PersonalityChannel> row = edit_rows(s->doc, s->mode, cursor_channel(*s),
                                                        cursor_channel(*s));
  const int ok = edit_insert_rows(&s->doc, s->mode, cursor_channel(*s) + 1, row, &error);
  say_refusal(s, ok, error, "a copy of the row put in below it");
  if (ok) {
    // The grid must learn the new row count before the cursor moves. From the last row, the copy
    // below does not exist for the grid until then.
    fit_grid(s);
    grid_move(&s->grid, KC_DOWN);
  }
}

void delete_rows(EditScreen* s) {
  int first, last;
  block_of(*s, &first, &last);
  std::string error;
  const int ok = edit_delete_rows(&s->doc, s->mode, first, last, &error);
  say_refusal(s, ok, error, std::to_string(last - first + 1) + " row(s) taken out (F7 undoes)");
  if (ok) {
    s->mark = 0;
    // Rows count from 0, so this is the place where the block began, now held by the row that
    // followed it: after deleting 3..4 the old channel 5 is under the cursor.
    grid_go(&s->grid, first - 1, s->grid.column);
  }
}

void move_row(EditScreen* s, int by) {
  if (edit_move_row(&s->doc, s->mode, cursor_channel(*s), by)) {
    // The mark is a channel number and would now point at another row, so it goes. The cursor
    // follows the moved row, and repeating the key carries the same row further.
    s->mark = 0;
    grid_move(&s->grid, by < 0 ? KC_UP : KC_DOWN);
    say(s, "");
  } else {
    say(s, by < 0 ? "the row is the first" : "the row is the last", 1);
  }
}

void fill_column(EditScreen* s) {
  int first, last;
  block_of(*s, &first, &last);
  const int key = cursor_key(*s);
  // Channel numbers come from the order of the rows and cannot be set.
  if (key == CK_CH) return;
  std::string text;
  const std::string prompt = "mode " + std::to_string(s->mode) + " channels " +
                             std::to_string(first) + "-" + std::to_string(last) + ": " +
                             CHANNEL_KEYS[key] + " =";
  // Without a mark the block is the cursor's row alone. The whole block is one change, so a single
  // F7 takes it back.
  if (ask_line(s, prompt, &text)) store_cell(s, text, 1);
}

void go_mode(EditScreen* s, int by) {
  const int modes = edit_mode_count(s->doc);
  const int next = s->mode + by;
  if (next < 1 || next > modes) {
    say(s, by > 0 ? "mode " + std::to_string(s->mode) + " is the last (Ctrl-N adds one)"
                  : "mode 1 is the first");
    return;
  }
  s->mode = next;
  // The mark is a row of the mode just left and means nothing in the next one.
  s->mark = 0;
  say(s, "");
}

void add_mode(EditScreen* s) {
  // Only a proposal, which the question lets the user change: with two modes it reads "MODE 3".
  std::string name = "MODE " + std::to_string(edit_mode_count(s->doc) + 1);
  if (!ask_line(s, "name of the new mode =", &name)) return;
  // A mode needs at least one channel with a receive frequency, so the new one starts with a copy
  // of the row under the cursor.
  const std::vector<PersonalityChannel> row =
      edit_rows(s->doc, s->mode, std::max(1, cursor_channel(*s)), std::max(1, cursor_channel(*s)));
  std::string error;
  const int ok = !row.empty() && edit_add_mode(&s->doc, name.c_str(), row[0], &error);
  say_refusal(s, ok, error, "mode added with a copy of the row");
  if (ok) {
    // The new mode comes after the others, so its number is the new count.
    s->mode = edit_mode_count(s->doc);
    grid_go(&s->grid, 0, s->grid.column);
  }
}

void rename_mode(EditScreen* s) {
  char name[PERS_MODE_NAME_SIZE + 1];
  personality_text(pf_of(*s), pf_mode_name_text(s->mode), name);
  std::string text = name;
  if (!ask_line(s, "mode " + std::to_string(s->mode) + " name =", &text)) return;
  std::string error;
  say_refusal(s, edit_rename_mode(&s->doc, s->mode, text.c_str(), &error), error, "");
}

void remove_mode(EditScreen* s) {
  // With N or Esc the question has to be cleared from the status line, which the empty message
  // does at the next draw.
  if (!ask_yes_no(s, "Remove mode " + std::to_string(s->mode) + " and its " +
                         std::to_string(s->grid.row_count) + " channels?"))
    return say(s, "");
  std::string error;
  say_refusal(s, edit_remove_mode(&s->doc, s->mode, &error), error, "mode removed (F7 undoes)");
}

void undo(EditScreen* s) {
  // Undo may take away rows or modes the cursor stands on; fit_grid puts the cursor back in range
  // at the next draw.
  say(s, edit_undo(&s->doc) ? "one change undone (F8 redoes it)" : "nothing to undo",
      0);
}

void redo(EditScreen* s) { say(s, edit_redo(&s->doc) ? "one change redone" : "nothing to redo"); }

void save(EditScreen* s) {
  std::string error;
  if (edit_save(s, &error))
    say(s, "saved to " + s->file.path);
  else
    say(s, error, 1);
}

void table_out(EditScreen* s) {
  std::string path = s->file.path + ".csv";
  if (!ask_line(s, "write the channel table (CSV) to", &path)) return;
  std::string error;
  say_refusal(s, edit_export_table(*s, path.c_str(), &error), error, "channel table written to " + path);
}

void table_in(EditScreen* s) {
  std::string path = s->file.path + ".csv";
  if (!ask_line(s, "read the channel table (CSV) from", &path)) return;
  std::string error;
  // The arguments are evaluated before say_refusal runs, but in no fixed order. `error` is passed
  // by reference and so is read only after the import has filled it.
  say_refusal(s, edit_import_table(s, path.c_str(), &error), error,
              "channel table read from " + path + " (F7 undoes)");
  fit_grid(s);
}

void quit(EditScreen* s) {
  // On an options page the key only goes back to the channels; leaving the editor takes a second
  // press there.
  if (s->page > 0) {
    s->page = 0;
    say(s, "");
    return;
  }
  if (!edit_modified(s->doc)) {
    s->done = 1;
    return;
  }
  for (;;) {
    put_line(status_row(), ATTR_ERROR,
             " The changes are not saved. Save them? Y saves and leaves, N leaves without, Esc stays");
    win_refresh(body);
    const int key = term_read_key();
    if (key == 'y' || key == 'Y') {
      std::string error;
      // Only a save that worked ends the editor. After a failure the user stays, with the reason
      // on the status line and the changes still in the document.
      if (edit_save(s, &error)) {
        s->done = 1;
      } else {
        say(s, error, 1);
      }
      return;
    }
    if (key == 'n' || key == 'N') {
      s->done = 1;
      return;
    }
    if (key == K_ESC || key == K_F10 || key == K_CTRL_C) {
      say(s, "");
      return;
    }
  }
}

void toggle_pages(EditScreen* s) {
  s->page = s->page > 0 ? 0 : 1;
  // A fresh grid puts the cursor on the first option; columns and row count are filled in by the
  // next fit_grid.
  s->options = Grid{};
  say(s, "");
}

void help_for_cell(EditScreen* s, int key) {
  if (key == K_SHIFT_F9) {
    help_show(body, "radedit.hlp", KC_SHIFT_F9);
    return;
  }
  std::string text = cell_help(*s) + "\n\n";
  if (s->page == 0) {
    const int k = cursor_key(*s);
    text += std::string("Key ") + CHANNEL_KEYS[k] + " of the text form's channel line.\n";
    if (k == CK_TX_GUARD || k == CK_RX_GUARD || k == CK_TX || k == CK_RX)
      text += "F2 shows a list to pick from.\n";
    if (k >= CK_TNE && k <= CK_TQ) text += "Space flips Y and N.\n";
  }
  text += "\nShift F9: the keys of the editor.\n";
  std::vector<char> buffer(text.begin(), text.end());
  // help_show_loaded gets a writable copy with HELP_BUFFER_SLACK zero bytes after the text. The
  // length passed on counts the text alone.
  buffer.resize(buffer.size() + HELP_BUFFER_SLACK, 0);
  help_show_loaded(body, buffer.data(), long(text.size()), KC_F9);
}

// ---- Options pages ----------------------------------------------------------------
void option_key(EditScreen* s, int key) {
  const std::vector<TextValueName> names = option_names(section_of(*s));
  if (key == K_F3 || key == K_F4) {
    // F3 and F4 stop at the first and last section without a message. Each page starts on its
    // first option.
    const int next = s->page + (key == K_F3 ? 1 : -1);
    if (next >= 1 && next <= TEXT_SECTION_COUNT) {
      s->page = next;
      s->options = Grid{};
    }
    return;
  }
  for (const auto& k : GRID_KEYS)
    if (k.key == key) {
      grid_move(&s->options, k.grid_key);
      return;
    }
  // The movement keys above need no option under the cursor; from here on one is indexed, so a
  // section without values ends here.
  if (names.empty()) return;
  const TextValueName& name = names[size_t(s->options.row)];
  const std::string full = text_value_name(name);
  std::string text = text_value_get(pf_of(*s), name);
  const bool flag = name.field->kind == TK_BOOL || name.field->kind == TK_MODE_BOOLS;
  std::string error;
  // Space flips a true/false option at once. On any other option it falls to the next branch and
  // opens the edit line with a blank as its first character.
  if (key == K_SPACE && flag) {
    say_refusal(s, edit_set_option(&s->doc, full.c_str(), text == "true" ? "false" : "true", &error),
                error, "");
  } else if (key == K_ENTER || (key >= 0x20 && key <= 0x7E)) {
    if (key != K_ENTER) text = std::string(1, char(key));
    if (ask_line(s, full + " =", &text))
      say_refusal(s, edit_set_option(&s->doc, full.c_str(), text.c_str(), &error), error, "");
  }
}

// The channel page's keys, as a table.
struct KeyAction {
  int key;
  void (*run)(EditScreen*);
};

// The entries are searched in order and the first match runs. GRID_KEYS and F9 are tried before
// this table, so an entry for one of those keys would never be reached.
const KeyAction CHANNEL_ACTIONS[] = {
    {K_F1, save},
    {K_F2, pick_value},
    {K_F3, [](EditScreen* s) { go_mode(s, 1); }},
    {K_F4, [](EditScreen* s) { go_mode(s, -1); }},
    {K_F5, copy_rows},
    {K_F6, paste_rows},
    {K_F7, undo},
    {K_F8, redo},
    {K_F10, quit},
    {K_ESC, quit},
    {K_CTRL_C, quit},
    {K_INS, insert_row},
    {K_DEL, delete_rows},
    {K_SPACE, toggle_flag},
    {K_ENTER, [](EditScreen* s) {
       const int key = cursor_key(*s);
       // Y/N cells are flipped rather than typed into; the others open the edit line with their
       // present text.
       if (key >= CK_TNE && key <= CK_TQ)
         toggle_flag(s);
       else
         edit_cell(s, 0);
     }},
    {K_CTRL_B, [](EditScreen* s) {
       // The mark is a channel number from 1, so 0 can stand for no mark. Pressing the key again
       // removes it.
       s->mark = s->mark ? 0 : cursor_channel(*s);
       say(s, s->mark ? "block marked from here: move, then F5 copies, Del takes out, Ctrl-F "
                        "sets a column"
                      : "");
     }},
    {K_CTRL_F, fill_column},
    {K_CTRL_U, [](EditScreen* s) { move_row(s, -1); }},
    {K_CTRL_D, [](EditScreen* s) { move_row(s, 1); }},
    {K_CTRL_N, add_mode},
    {K_CTRL_R, rename_mode},
    {K_CTRL_K, remove_mode},
    {K_CTRL_O, toggle_pages},
    {K_CTRL_T, table_out},
    {K_CTRL_L, table_in},
};

}  // namespace

// Sets up the view only. The document, its file and the copied rows are left as the caller has
// them.
void edit_screen_init(EditScreen* s) {
  s->mode = 1;
  s->page = 0;
  s->grid = Grid{};
  s->grid.left = 2;
  s->grid.column = 2;  // tx
  s->mark = 0;
  s->message = "F9 help on the cell, Shift F9 the editor's keys";
  s->done = 0;
}

void edit_screen_draw(EditScreen* s) {
  // Also makes the windows anew after a change of size, so drawing from the resize hook fits the
  // new terminal.
  if (!edit_screen_open()) return;
  draw_all(s, 0);
}

void edit_screen_key(EditScreen* s, int key) {
  // The document may have changed since the last draw, so the cursor is brought into range before
  // an action uses it as an index.
  fit_grid(s);
  // The old message goes before the action runs, so what the action says stays until the next key.
  say(s, "");
  if (key == K_F9 || key == K_SHIFT_F9) return help_for_cell(s, key);
  if (s->page > 0) {
    // All four keys lead back to the channels here, because quit leaves only the page while one is
    // shown.
    if (key == K_F10 || key == K_ESC || key == K_CTRL_O || key == K_CTRL_C) return quit(s);
    if (key == K_F1) return save(s);
    if (key == K_F7) return undo(s);
    if (key == K_F8) return redo(s);
    return option_key(s, key);
  }
  for (const auto& k : GRID_KEYS)
    if (k.key == key) {
      grid_move(&s->grid, k.grid_key);
      return;
    }
  for (const KeyAction& action : CHANNEL_ACTIONS)
    if (action.key == key) return action.run(s);
  // Space is not included, being in the table above as the key that flips a flag.
  if (key > 0x20 && key <= 0x7E) {
    const int k = cursor_key(*s);
    // On a Y/N column the typed character is stored straight away, and the text rules refuse one
    // that is no flag. Elsewhere it becomes the start of the edit line.
    if (k >= CK_TNE && k <= CK_TQ)
      store_cell(s, std::string(1, char(key)), 0);
    else
      edit_cell(s, key);
  }
}

// May be called again at any time: windows that still fit are kept. Returns 1 only when both
// exist.
int edit_screen_open(void) {
  // A terminal that has changed its size: the windows are made again for it.
  display_fit();
  if (body != nullptr && (body->rows != body_rows() || body->columns != body_columns()))
    edit_screen_close();
  // The key bar hangs on the bottom edge, so its top row is tested as well. The body's height
  // alone would miss a change below its least size of 6 rows.
  if (keys != nullptr && keys->top != video_state.rows - KEY_BAR_ROWS) edit_screen_close();
  if (body == nullptr) body = win_new(body_rows(), body_columns(), HEADER_ROWS, 0);
  if (keys == nullptr) keys = win_new(KEY_BAR_ROWS, 80, video_state.rows - KEY_BAR_ROWS, 0);
  return body != nullptr && keys != nullptr;
}

void edit_screen_close(void) {
  win_delete(body);
  // Cleared so that edit_screen_open sees the window as missing and makes a new one.
  body = nullptr;
  win_delete(keys);
  keys = nullptr;
}

// Returns 0 after a normal end, 1 when the screen or its windows could not be set up, and 2 when
// the terminal has fewer than 25 rows or 80 columns. Once screen_start has worked, each way out
// goes through screen_end.
int edit_screen_run(EditScreen* s) {
  if (!screen_start()) return 1;
  display_fit();
  if (video_state.rows < 25 || video_state.columns < 80) {
    screen_end();
    return 2;
  }
  if (!edit_screen_open()) {
    screen_end();
    return 1;
  }
  // A terminal resized while a key is awaited is drawn again at once.
  term_set_resize_hook([](void* context) { edit_screen_draw(static_cast<EditScreen*>(context)); },
                       s);
  while (!s->done) {
    // Drawing comes before waiting, so the result of each key is on the screen while the next one
    // is awaited.
    edit_screen_draw(s);
    edit_screen_key(s, term_read_key());
  }
  // The hook draws with `s` and opens windows when they are missing, so it is taken off before the
  // windows are closed.
  term_set_resize_hook(nullptr, nullptr);
  edit_screen_close();
  screen_end();
  return 0;
}

int edit_save(EditScreen* s, std::string* error) {
  char message[CHECK_MESSAGE_SIZE];
  // Nothing is written before the whole personality passes the check, so a refused save leaves the
  // file on disk alone.
  if (!personality_check(s->doc.pf, message, sizeof message)) {
    *error = std::string("not saved: ") + message;
    return 0;
  }
  // Declared outside the branch because `data` may point into it and must stay good until
  // store_file has run.
  std::string text;
  const void* data = &s->doc.pf;
  size_t size = sizeof s->doc.pf;
  if (s->file.is_text) {
    text_export(s->doc.pf, text);
    data = text.data();
    size = text.size();
  }
  if (!store_file(s->file.path.c_str(), data, size)) {
    *error = "not saved: " + s->file.path + ": " + std::strerror(errno);
    return 0;
  }
  // Reached only after the file was stored, so a failed save does not move the saved mark.
  edit_mark_saved(&s->doc);
  return 1;
}

int edit_export_table(const EditScreen& s, const char* path, std::string* error) {
  std::string table;
  // The table is taken from the document as it stands, with unsaved changes. The saved mark is not
  // touched, since this is not the personality file.
  text_table_export(s.doc.pf, table);
  if (!store_file(path, table.data(), table.size())) {
    *error = std::string(path) + ": " + std::strerror(errno);
    return 0;
  }
  return 1;
}

int edit_import_table(EditScreen* s, const char* path, std::string* error) {
  std::string data;
  if (!store_read_file(path, CSV_MAX_SIZE, data)) {
    *error = std::string(path) + ": " + std::strerror(errno);
    return 0;
  }
  // The import works on a copy that starts as the present file. A table with faults is dropped
  // together with that copy, even if some of its lines were taken.
  PersonalityFile pf = s->doc.pf;
  std::vector<TableFault> faults;
  if (!text_table_import(data.data(), data.size(), pf, &faults)) {
    *error = text_table_fault_line(path, faults[0]);
    // Only the first fault is shown in full: three faults give its line and "(and 2 more)".
    if (faults.size() > 1) *error += " (and " + std::to_string(faults.size() - 1) + " more)";
    return 0;
  }
  // The whole table goes in as one change, so one undo brings back the channels as they were.
  edit_replace(&s->doc, pf);
  return 1;
}
