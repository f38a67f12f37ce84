// The help viewer: a help file from the HELP directory shown a page at a time
// in a framed form over the current screen.
#include "screen/help.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/progdir.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/message.h"
#include "screen/window.h"

namespace {

constexpr int HELP_PAGE_LINES = 13;  // text lines of a page
constexpr int HELP_TEXT_ATTRIBUTE = 0x0E;
constexpr int HELP_STATUS_ATTRIBUTE = 0x03;
constexpr int HELP_TEXT_COLUMN = 2;
constexpr char HELP_CTRL_Z = 0x1A;  // end of a DOS text

constexpr const char HELP_NOT_AVAILABLE[] = "Sorry, Help not available.";
constexpr const char HELP_CANNOT_DISPLAY[] = "Could not display file.";

const char* const help_labels[FORM_KEY_COUNT] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr, " Back "};

// The one form all help is shown in; left and right are set before each use.
Form help_form = {.top = 5, .left = 0, .bottom = 20, .right = 79, .key_labels = help_labels};

Form* help_active = &help_form;  // the form help_notice draws around its box

// Buffer bytes consumed by each display line shown so far (characters plus
// line feed); paging back walks it.
uint8_t help_line_table[HELP_LINES_MAX];

char help_dir[HELP_PATH_SIZE];
bool help_dir_chosen = false;
char help_missed_path[HELP_PATH_SIZE * 2];

bool is_directory(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

void message(const char* text) { message_box(MSG_ATTRIBUTE, text, MSG_WAIT, nullptr); }

void put_cell(Window* window, int row, int column, int character) {
  if (row < 0 || row >= window->rows || column < 0 || column >= window->columns) return;
  uint8_t* cell =
      window->cells + (static_cast<size_t>(row) * window->columns + column) * WIN_CELL_BYTES;
  cell[0] = static_cast<uint8_t>(character);
  cell[1] = window->attribute;
}

// Draws 13 lines of `text` from `start` for the page whose first line is
// `line`; returns the bytes the page consumed. A line feed ends a line, any
// other byte is shown as it is, and the cells past the end of the text are
// blanks (still counted, so the page ends beyond the text). Lines from
// HELP_LINES_MAX on are left blank and consume nothing.
long draw_page(Form* form, const char* text, long length, long start, int line) {
  Window* window = form->window;
  int width = form->right - form->left - 4;
  long position = start;
  for (int i = 0; i < HELP_PAGE_LINES; ++i) {
    int row = i + 1;
    int number = line + i;
    bool kept = number < HELP_LINES_MAX;
    if (kept) help_line_table[number] = 0;
    int column = 0;
    while (column < width) {
      if (!kept) {
        put_cell(window, row, HELP_TEXT_COLUMN + column++, ' ');
        continue;
      }
      int byte = position < length ? static_cast<uint8_t>(text[position]) : ' ';
      ++position;
      ++help_line_table[number];
      if (byte == '\n') {
        while (column < width) put_cell(window, row, HELP_TEXT_COLUMN + column++, ' ');
        break;
      }
      put_cell(window, row, HELP_TEXT_COLUMN + column++, byte ? byte : ' ');
    }
  }
  return position - start;
}

// What a DOS text-mode read leaves of the raw bytes: CR LF becomes LF and a
// Ctrl-Z ends the text. Returns the new length; the bytes after it are 0.
long text_mode(char* buffer, long length) {
  long out = 0;
  for (long i = 0; i < length; ++i) {
    char c = buffer[i];
    if (c == HELP_CTRL_Z) break;
    if (c == '\r' && i + 1 < length && buffer[i + 1] == '\n') continue;
    buffer[out++] = c;
  }
  memset(buffer + out, 0, static_cast<size_t>(length - out));
  return out;
}

bool ends_with_hlp(const char* name) {
  size_t n = strlen(name);
  return n >= 3 && strcmp(name + n - 3, "hlp") == 0;
}

// Reads help file `name` into a new zeroed buffer of its size plus the slack,
// as text. Null after showing why not.
char* load(const char* name, long* length) {
  const char* directory = help_directory();
  char path[HELP_PATH_SIZE * 2];
  size_t n = strlen(directory);
  const char* slash = (n > 0 && directory[n - 1] != '/') ? "/" : "";
  if (snprintf(path, sizeof path, "%s%s%s", directory, slash, name) >=
      static_cast<int>(sizeof path)) {
    message(HELP_CANNOT_DISPLAY);
    return nullptr;
  }
  FILE* file = fopen(path, "r");
  struct stat status;
  if (file && (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))) {
    fclose(file);
    file = nullptr;
  }
  if (!file) {
    snprintf(help_missed_path, sizeof help_missed_path, "%s", path);
    message(ends_with_hlp(name) ? HELP_NOT_AVAILABLE : HELP_CANNOT_DISPLAY);
    return nullptr;
  }
  long size = static_cast<long>(status.st_size);
  char* buffer = size < HELP_FILE_LIMIT
                     ? static_cast<char*>(calloc(static_cast<size_t>(size + HELP_BUFFER_SLACK), 1))
                     : nullptr;
  if (!buffer) {
    fclose(file);
    message(HELP_CANNOT_DISPLAY);
    return nullptr;
  }
  size_t got = fread(buffer, 1, static_cast<size_t>(size), file);
  bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) {
    free(buffer);
    message(HELP_CANNOT_DISPLAY);
    return nullptr;
  }
  *length = text_mode(buffer, static_cast<long>(got));
  return buffer;
}

}  // namespace

const char* help_directory() {
  if (!help_dir_chosen) {
    char program[HELP_PATH_SIZE];
    int fits =
        program_directory(program, sizeof program - 32) &&
        snprintf(help_dir, sizeof help_dir, "%s/HELP", program) < static_cast<int>(sizeof help_dir);
    // An installed suite keeps the texts in share/zantq/HELP beside bin/.
    char installed[HELP_PATH_SIZE];
    if (fits && !is_directory(help_dir) &&
        snprintf(installed, sizeof installed, "%s/../share/zantq/HELP", program) <
            static_cast<int>(sizeof installed) &&
        is_directory(installed))
      snprintf(help_dir, sizeof help_dir, "%s", installed);
    if (!fits) snprintf(help_dir, sizeof help_dir, "HELP");
    help_dir_chosen = true;
  }
  return help_dir;
}

const char* help_missed() { return help_missed_path[0] != '\0' ? help_missed_path : nullptr; }

int help_set_directory(const char* path) {
  if (!path || strlen(path) >= sizeof help_dir) return 0;
  snprintf(help_dir, sizeof help_dir, "%s", path);
  help_dir_chosen = true;
  return 1;
}

void help_notice(const char* text) {
  key_beep();
  form_frame(help_active, nullptr);
  message_box(MSG_ATTRIBUTE, text, MSG_WAIT, nullptr);
  form_frame(nullptr, help_active);
}

int help_view(Form* form, const char* text, long length) {
  if (!form || !form->window || !text) return 0;
  Form* outer = help_active;
  help_active = form;
  Window* window = form->window;
  int status_row = form->bottom - form->top;
  long start = 0;
  int line = 0;
  for (;;) {
    win_set_attr(window, HELP_TEXT_ATTRIBUTE);
    long end = start + draw_page(form, text, length, start, line);
    bool more = end < length && line + HELP_PAGE_LINES < HELP_LINES_MAX;
    char status[48];
    snprintf(status, sizeof status, "Active: [F10-Back]%s%s", start > 0 ? " [PgUp]" : "       ",
             more ? " [PgDn]" : "       ");
    win_text_at(window, HELP_STATUS_ATTRIBUTE, status_row, HELP_TEXT_COLUMN, status);
    win_refresh(window);

    int key = key_read();
    if (key == KC_PGDN) {
      if (!more) {
        help_notice("Cannot page down");
      } else {
        start = end;
        line += HELP_PAGE_LINES;
      }
    } else if (key == KC_PGUP) {
      if (line == 0) {
        help_notice("Cannot page up");
      } else {
        for (int i = 0; i < HELP_PAGE_LINES && line > 0; ++i) start -= help_line_table[--line];
      }
    } else if (key == KC_HOME) {
      if (line == 0) {
        help_notice("Start of help reached.");
      } else {
        start = 0;
        line = 0;
      }
    } else if (key == KC_END) {
      if (!more) {
        help_notice("End of help reached.");
      } else {
        while (more) {
          start = end;
          line += HELP_PAGE_LINES;
          end = start + draw_page(form, text, length, start, line);
          more = end < length && line + HELP_PAGE_LINES < HELP_LINES_MAX;
        }
      }
    } else if (key == KC_UP) {
      help_notice("Cannot cursor up");
    } else if (key == KC_DOWN) {
      help_notice("Cannot cursor down");
    } else if (key == KC_F10) {
      help_active = outer;
      return 1;
    } else {
      key_beep();
    }
  }
}

void help_show(Window* window, const char* name, int key) {
  if (!name || !*name) {
    message(HELP_NOT_AVAILABLE);
    return;
  }
  long length = 0;
  char* text = load(name, &length);
  if (!text) return;
  help_show_loaded(window, text, length, key);
  free(text);
}

namespace {

// A character of a word (not a blank, not a line of a frame).
bool word_cell(const Window* screen, int row, int column) {
  const uint8_t c = screen->cells[WIN_CELL_BYTES * (row * screen->columns + column)];
  return c > ' ' && c < 0x80;
}

void blank_cell(Window* screen, int row, int column) {
  screen->cells[WIN_CELL_BYTES * (row * screen->columns + column)] = ' ';
}

bool blank(const Window* screen, int row, int column) {
  const uint8_t c = screen->cells[WIN_CELL_BYTES * (row * screen->columns + column)];
  return c == ' ' || c == 0;
}

// From `column` on in direction `step`: the words and single blanks of a
// line of text, up to a wider gap or anything else (a frame), blanked.
void blank_run(Window* screen, int row, int column, int step) {
  for (; column >= 0 && column < screen->columns; column += step) {
    if (word_cell(screen, row, column)) {
      blank_cell(screen, row, column);
      continue;
    }
    const int next = column + step;
    if (!blank(screen, row, column) || next < 0 || next >= screen->columns ||
        !word_cell(screen, row, next))
      return;
  }
}

// A line of text under the narrow help that its box cuts would show as
// fragments beside the box ("Th", "wi", a lone "-"): on each of the box's
// rows where text goes on under its edge, what is left of that line beside
// the box is blanked while the box is shown. The screen comes back whole
// afterwards.
void blank_cut_words(Window* screen, const Form& box) {
  for (int row = box.top; row <= box.bottom && row < screen->rows; row++) {
    if (box.left > 0 &&
        (word_cell(screen, row, box.left) || word_cell(screen, row, box.left + 1)))
      blank_run(screen, row, box.left - 1, -1);
    if (box.right + 1 < screen->columns &&
        (word_cell(screen, row, box.right) || word_cell(screen, row, box.right - 1)))
      blank_run(screen, row, box.right + 1, 1);
  }
}

}  // namespace

void help_show_loaded(Window* window, const char* text, long length, int key) {
  (void)window;  // the caller's form window; help draws in its own form
  Window* save = win_new(0, 0, 0, 0);
  if (!save) {
    message(HELP_CANNOT_DISPLAY);
    return;
  }
  win_copy(video_state.screen_image, save);
  bool narrow = key == KC_F9;
  help_form.left = narrow ? 20 : 0;
  help_form.right = narrow ? 60 : 79;
  if (narrow) blank_cut_words(video_state.screen_image, help_form);
  if (form_open(&help_form)) {
    form_frame(nullptr, &help_form);
    help_view(&help_form, text, length);
    form_close(&help_form);
    win_copy(save, video_state.screen_image);
  }
  win_delete(save);
}

long help_text_of_file(char* buffer, long length) { return text_mode(buffer, length); }
