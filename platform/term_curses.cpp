// The curses backend: the screen image on a real terminal through
// ncursesw. The only file that includes curses.
#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <curses.h>

#include "platform/cleanup.h"
#include "platform/term.h"
#include "platform/term_backend.h"
#include "platform/tty.h"

namespace {

// Key codes of our own for sequences the terminal description lacks.
constexpr int CODE_CTRL_LEFT = 0x1001;
constexpr int CODE_CTRL_RIGHT = 0x1002;

constexpr int ESCAPE_DELAY_MS = 50;
constexpr int RESTORE_BYTES = 256;
// How long a terminal asked for 80x25 gets to take the size.
constexpr int RESIZE_WAIT_MS = 600;
constexpr int RESIZE_STEP_MS = 20;

// PC colour number (blue = 1, green = 2, red = 4) to curses colour.
constexpr short PC_TO_CURSES[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct CursesState {
  SCREEN* screen;
  bool active;
  bool colour;
  bool sixteen;  // 16 foreground colours and 128 pairs
  bool utf8;
  bool linux_console;
  int cleanup_handle;
  int shape;
  int ended_reads;
  int error_reads;
  int ctrl_left_code;
  int ctrl_right_code;
  unsigned char shell_settings[TTY_SAVED_SIZE];
  char restore[RESTORE_BYTES];  // written by the emergency restore
  size_t restore_length;
  char size_back[32];  // the request for the size before ours, when we asked
  size_t size_back_length;
};

CursesState cs;
int small_policy = TERM_SMALL_LINE;

// Adds a terminfo string without its padding ($<..>) to the restore bytes.
void add_restore(const char* capability) {
  char* text = tigetstr(const_cast<char*>(capability));
  if (text == nullptr || text == reinterpret_cast<char*>(-1)) return;
  for (const char* p = text; *p != 0; p++) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    if (cs.restore_length + 1 < sizeof cs.restore) cs.restore[cs.restore_length++] = *p;
  }
}

// Runs on every way out while the terminal is ours (exit, SIGINT, SIGTERM,
// SIGHUP): only async-signal-safe calls.
void emergency_restore(void*) {
  if (!cs.active) return;
  cs.active = false;
  ssize_t ignored = write(STDOUT_FILENO, cs.restore, cs.restore_length);
  (void)ignored;
  tty_restore(STDIN_FILENO, cs.shell_settings);
}

const char* string_capability(const char* name) {
  char* text = tigetstr(const_cast<char*>(name));
  if (text == nullptr || text == reinterpret_cast<char*>(-1)) return nullptr;
  return text;
}

// The code curses gives for an extended key named in the terminal
// description, or one of ours bound to the usual sequences.
int find_key(const char* capability, const char* const* sequences, int own_code) {
  const char* text = string_capability(capability);
  if (text != nullptr) {
    int code = key_defined(text);
    if (code > 0) return code;
  }
  for (const char* const* s = sequences; *s != nullptr; s++)
    if (key_defined(*s) == 0) define_key(*s, own_code);
  return own_code;
}

void set_up_keys() {
  static const char* const left[] = {"\033[1;5D", "\033[5D", "\033Od", nullptr};
  static const char* const right[] = {"\033[1;5C", "\033[5C", "\033Oc", nullptr};
  cs.ctrl_left_code = find_key("kLFT5", left, CODE_CTRL_LEFT);
  cs.ctrl_right_code = find_key("kRIT5", right, CODE_CTRL_RIGHT);
}

void set_up_colours() {
  cs.colour = false;
  cs.sixteen = false;
  const char* no_colour = getenv("NO_COLOR");
  if (no_colour != nullptr && no_colour[0] != 0) return;
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS < 8 || COLOR_PAIRS < 64) return;
  cs.colour = true;
  cs.sixteen = COLORS >= 16 && COLOR_PAIRS > 128;
  if (cs.sixteen) {
    for (int bg = 0; bg < 8; bg++)
      for (int fg = 0; fg < 16; fg++)
        init_pair(static_cast<short>(1 + bg * 16 + fg),
                  static_cast<short>(PC_TO_CURSES[fg & 7] + (fg & 8)), PC_TO_CURSES[bg]);
  } else {
    // Pair 0 cannot be set: black on black is drawn as blanks instead.
    for (int bg = 0; bg < 8; bg++)
      for (int fg = 0; fg < 8; fg++)
        if (bg * 8 + fg != 0)
          init_pair(static_cast<short>(bg * 8 + fg), PC_TO_CURSES[fg], PC_TO_CURSES[bg]);
  }
}

// The curses rendition of one PC attribute; *blank set when the character
// must not show (foreground equal to the background).
void rendition(int attribute, attr_t* attrs, short* pair, bool* blank) {
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x07;
  *attrs = (attribute & 0x80) ? A_BLINK : A_NORMAL;
  *pair = 0;
  *blank = false;
  if (!cs.colour) {
    // Monochrome: reverse video for 70h, underline for foreground 1,
    // bright for bit 3, nothing visible for 00h and 08h.
    if ((attribute & 0x77) == 0) {
      *blank = true;
    } else if (bg == 7 && (fg & 7) == 0) {
      *attrs |= A_REVERSE;
    } else if ((fg & 7) == 1) {
      *attrs |= A_UNDERLINE;
    }
    if (fg & 8) *attrs |= A_BOLD;
    return;
  }
  if ((fg & 7) == bg && !(fg & 8)) *blank = true;  // the text cannot show
  if (cs.sixteen) {
    *pair = static_cast<short>(1 + bg * 16 + fg);
    return;
  }
  if (fg & 8) *attrs |= A_BOLD;
  int p = bg * 8 + (fg & 7);
  if (p == 0) {  // black on black: blank in the pair of grey on black
    p = 7;
    *blank = true;
  }
  *pair = static_cast<short>(p);
}

// A box-drawing character through the alternate character set, for
// terminals without UTF-8.
const cchar_t* line_drawing(int character) {
  switch (character) {
    case 0xB3: return WACS_VLINE;
    case 0xC4: return WACS_HLINE;
    case 0xDA: return WACS_ULCORNER;
    case 0xBF: return WACS_URCORNER;
    case 0xC0: return WACS_LLCORNER;
    case 0xD9: return WACS_LRCORNER;
    case 0xBA: return WACS_D_VLINE;
    case 0xCD: return WACS_D_HLINE;
    case 0xC9: return WACS_D_ULCORNER;
    case 0xBB: return WACS_D_URCORNER;
    case 0xC8: return WACS_D_LLCORNER;
    case 0xBC: return WACS_D_LRCORNER;
    default: return nullptr;
  }
}

void draw_cell(int row, int column, int character, int attribute) {
  attr_t attrs;
  short pair;
  bool blank;
  rendition(attribute, &attrs, &pair, &blank);
  if (!blank && !cs.utf8) {
    const cchar_t* line = line_drawing(character);
    if (line != nullptr) {
      cchar_t c = *line;
      wchar_t wide[CCHARW_MAX];
      attr_t line_attrs;
      short line_pair;
      getcchar(line, wide, &line_attrs, &line_pair, nullptr);
      setcchar(&c, wide, line_attrs | attrs, pair, nullptr);
      mvwadd_wch(stdscr, row, column, &c);
      return;
    }
  }
  wchar_t wide[2] = {L' ', 0};
  if (!blank) {
    if (cs.utf8)
      wide[0] = static_cast<wchar_t>(cp437_unicode[character & 0xFF]);
    else
      wide[0] = (character >= 0x20 && character < 0x7F) ? character : L'?';
  }
  cchar_t c;
  setcchar(&c, wide, attrs, pair, nullptr);
  mvwadd_wch(stdscr, row, column, &c);
}

bool big_enough() {
  int rows = 0, columns = 0;
  term_minimum_size(&rows, &columns);
  return LINES >= rows && COLS >= columns;
}

void apply_shape() {
  if (cs.shape & TERM_CURSOR_HIDDEN) {
    curs_set(0);
    return;
  }
  bool block = ((cs.shape >> 8) & 0x1F) <= 2;
  curs_set(block ? 2 : 1);
  const char* style = string_capability("Ss");
  if (style != nullptr) putp(tiparm(style, block ? 1 : 3));
}

int function_key(int n) {
  // Plain F1..F10, then the shifted and controlled ones as the terminal
  // numbers them: the Linux console counts Shift-F1 as F11, others as F13.
  if (n >= 1 && n <= 10) return TERM_SCAN + 0x3B + (n - 1);
  if (n == 12) return TERM_SCAN + 0x5C;  // F12 stands in for Shift-F9
  int shift_base = cs.linux_console ? 11 : 13;
  if (n >= shift_base && n < shift_base + 10) return TERM_SCAN + 0x54 + (n - shift_base);
  if (!cs.linux_console && n >= 25 && n <= 34) return TERM_SCAN + 0x5E + (n - 25);
  if (n == 11) return TERM_SCAN + 0x85;
  return 0;
}

// The DOS key for a curses key; 0 for keys that have none.
int dos_key(int ch) {
  if (ch == cs.ctrl_left_code) return TERM_SCAN + 0x73;
  if (ch == cs.ctrl_right_code) return TERM_SCAN + 0x74;
  if (ch >= KEY_F(1) && ch <= KEY_F(63)) return function_key(ch - KEY_F0);
  switch (ch) {
    case KEY_ENTER:
    case '\n':
    case '\r': return 0x0D;
    case KEY_BACKSPACE: return 0x08;
    case 0x08:  // the other of ^H and ^? than the terminal's Backspace
    case 0x7F: return 0x7F;
    case KEY_BTAB: return TERM_SCAN + 0x0F;
    case KEY_HOME:
    case KEY_A1: return TERM_SCAN + 0x47;
    case KEY_UP: return TERM_SCAN + 0x48;
    case KEY_PPAGE:
    case KEY_A3: return TERM_SCAN + 0x49;
    case KEY_LEFT: return TERM_SCAN + 0x4B;
    case KEY_RIGHT: return TERM_SCAN + 0x4D;
    case KEY_END:
    case KEY_C1: return TERM_SCAN + 0x4F;
    case KEY_DOWN: return TERM_SCAN + 0x50;
    case KEY_NPAGE:
    case KEY_C3: return TERM_SCAN + 0x51;
    case KEY_IC: return TERM_SCAN + 0x52;
    case KEY_DC: return TERM_SCAN + 0x53;
    default: break;
  }
  if (ch > 0 && ch < 0x100) return ch;
  return 0;
}

// The terminal's size from the kernel; 0 when unknown.
int window_size(int* rows, int* columns) {
  struct winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return 0;
  *rows = size.ws_row;
  *columns = size.ws_col;
  return 1;
}

// Asks the terminal to become 80x25 (the xterm window-size request) and
// waits a moment for it to take the size it needs. 1 when it did.
int request_screen_size(int rows, int columns, int need_rows, int need_columns) {
  char request[32];
  int length = snprintf(request, sizeof request, "\033[8;%d;%dt", TERM_ROWS,
                        columns > TERM_COLUMNS ? columns : TERM_COLUMNS);
  if (write(STDOUT_FILENO, request, static_cast<size_t>(length)) != length) return 0;
  for (int waited = 0; waited < RESIZE_WAIT_MS; waited += RESIZE_STEP_MS) {
    usleep(RESIZE_STEP_MS * 1000);
    int now_rows = rows, now_columns = columns;
    if (window_size(&now_rows, &now_columns) && now_rows >= need_rows &&
        now_columns >= need_columns)
      return 1;
  }
  return 0;
}

// The second half of a message on a terminal the screen cannot use: what
// happens instead.
const char* instead() {
  return small_policy == TERM_SMALL_LINE ? "; messages follow as lines." : ".";
}

}  // namespace

void term_small_policy(int policy) { small_policy = policy; }

int curses_open(void) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    fprintf(stderr, "The screen needs a terminal on standard input and output%s\n", instead());
    return 0;
  }
  const char* term = getenv("TERM");
  if (term == nullptr || term[0] == 0) {
    fprintf(stderr, "TERM is not set, so the screen cannot be drawn%s\n", instead());
    return 0;
  }
  memset(&cs, 0, sizeof cs);
  // Too small: the screen cannot show. The service program asks the
  // terminal to grow first; it puts the old size back at the end.
  int need_rows = 0, need_columns = 0;
  term_minimum_size(&need_rows, &need_columns);
  int rows = 0, columns = 0;
  bool resized = false;
  if (small_policy == TERM_SMALL_RESIZE && window_size(&rows, &columns) &&
      (rows < need_rows || columns < need_columns))
    resized = request_screen_size(rows, columns, need_rows, need_columns);
  tty_save(STDIN_FILENO, cs.shell_settings);
  // Only the character type: numbers keep their C formatting.
  setlocale(LC_CTYPE, "");
  cs.utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  set_escdelay(ESCAPE_DELAY_MS);
  cs.screen = newterm(nullptr, stdout, stdin);
  if (cs.screen == nullptr) {
    fprintf(stderr, "The terminal \"%s\" cannot be used for the screen%s\n", term, instead());
    return 0;
  }
  set_escdelay(ESCAPE_DELAY_MS);
  if (string_capability("cup") == nullptr) {
    endwin();
    delscreen(cs.screen);
    cs.screen = nullptr;
    fprintf(stderr,
            "The terminal \"%s\" cannot place the cursor; the screen needs one that can%s\n", term,
            instead());
    return 0;
  }
  if (!big_enough()) {
    int have_rows = LINES, have_columns = COLS;
    endwin();
    delscreen(cs.screen);
    cs.screen = nullptr;
    if (small_policy == TERM_SMALL_LINE)
      fprintf(stderr,
              "The terminal is %d x %d, the screen needs %d x %d: messages follow as lines.\n",
              have_columns, have_rows, need_columns, need_rows);
    else
      fprintf(stderr,
              "The screen needs %d x %d; this terminal is %d x %d. Enlarge it and start again.\n",
              need_columns, need_rows, have_columns, have_rows);
    return 0;
  }
  const char* name = termname();
  cs.linux_console = name != nullptr && strncmp(name, "linux", 5) == 0;
  cs.restore_length = 0;
  add_restore("sgr0");
  add_restore("cnorm");
  add_restore("Se");
  add_restore("rmkx");
  add_restore("rmcup");
  if (resized) {
    // Back to the size the terminal had before it was asked for 80x25.
    int length = snprintf(cs.size_back, sizeof cs.size_back, "\033[8;%d;%dt", rows, columns);
    cs.size_back_length = length > 0 ? static_cast<size_t>(length) : 0;
    if (cs.restore_length + cs.size_back_length < sizeof cs.restore) {
      memcpy(cs.restore + cs.restore_length, cs.size_back, cs.size_back_length);
      cs.restore_length += cs.size_back_length;
    }
  }
  cs.active = true;
  cs.cleanup_handle = cleanup_add(emergency_restore, nullptr);
  cleanup_signals_install();

  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  set_up_colours();
  set_up_keys();
  cs.shape = 0x0607;
  werase(stdscr);
  wrefresh(stdscr);
  return 1;
}

void curses_close(void) {
  if (cs.screen == nullptr) return;
  const char* reset = string_capability("Se");
  if (reset != nullptr) putp(reset);
  curs_set(1);
  endwin();
  if (cs.size_back_length > 0) {
    fflush(stdout);
    ssize_t ignored = write(STDOUT_FILENO, cs.size_back, cs.size_back_length);
    (void)ignored;
  }
  delscreen(cs.screen);
  cs.screen = nullptr;
  cs.active = false;
  cleanup_remove(cs.cleanup_handle);
  cs.cleanup_handle = 0;
}

int curses_video_mode(void) { return cs.colour ? 3 : 7; }

void curses_size(int* rows, int* columns) {
  // A resize seen by the kernel before curses has read its signal (the
  // program is drawing, not reading keys): curses takes the size now, and the
  // next drawing is sent whole, since the terminal may have moved or dropped
  // what it showed.
  int now_rows = 0, now_columns = 0;
  if (window_size(&now_rows, &now_columns) && (now_rows != LINES || now_columns != COLS)) {
    resize_term(now_rows, now_columns);
    clearok(curscr, TRUE);
  }
  *rows = LINES;
  *columns = COLS;
}

void curses_draw(const uint8_t* cells, int rows, int columns, int top, int left, int cursor_row,
                 int cursor_column) {
  werase(stdscr);
  for (int row = 0; row < rows; row++)
    for (int column = 0; column < columns; column++) {
      const uint8_t* cell = cells + 2 * (row * columns + column);
      if (top + row < LINES && left + column < COLS)
        draw_cell(top + row, left + column, cell[0], cell[1]);
    }
  wmove(stdscr, cursor_row < LINES ? cursor_row : LINES - 1,
        cursor_column < COLS ? cursor_column : COLS - 1);
  wrefresh(stdscr);
}

void curses_cursor_shape(int shape) {
  cs.shape = shape;
  apply_shape();
  wrefresh(stdscr);
}

int curses_read_key(void) {
  for (;;) {
    errno = 0;
    int ch = wgetch(stdscr);
    if (ch == ERR) {
      if (errno == EINTR) {
        if (term_interrupt_pending()) return 0x03;
        continue;
      }
      // The terminal has gone (hang-up): answer as at the end of input.
      if (++cs.error_reads > 3) return term_ended_key(cs.ended_reads++);
      continue;
    }
    cs.error_reads = 0;
    if (ch == KEY_RESIZE) {
      clearok(curscr, TRUE);
      term_resized();
      continue;
    }
    // Keys pressed while the terminal is too small to show the screen.
    if (term_too_small()) continue;
    int key = dos_key(ch);
    if (key != 0) return key;
  }
}

void curses_bell(void) { beep(); }
