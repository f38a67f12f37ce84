/*
 * Lays out rows of text as a table of fixed-width lines and shows it on the full screen with a
 * title, a heading and a footer. table_lines picks the columns that fit, then builds the heading
 * and every entry through the same code so that they line up. table_show places those lines by the
 * layout from table_rows and refreshes one window, which it keeps between calls and replaces when
 * the screen size changes. table_end releases that window.
 */
#include "screen/table.h"

#include "platform/term.h"
#include "screen/window.h"

namespace {

constexpr int TABLE_TITLE_ATTR = 0x70;
constexpr int TABLE_HEAD_ATTR = 0x0F;
constexpr int TABLE_TEXT_ATTR = 0x07;
// From this many rows on, a blank row parts the title and the bottom row
// from the entries.
constexpr int TABLE_ROOMY_ROWS = 8;

Window* table_window = nullptr;

// The columns shown at `width`, in their order: every one, less the highest
// leave_out while they do not fit.
std::vector<int> columns_shown(const TableColumn* columns, int count, int width) {
  std::vector<int> shown;
  for (int c = 0; c < count; c++) shown.push_back(c);
  for (;;) {
    int need = 0;
    for (int c : shown) need += columns[c].width;
    // drop equal to the size means that no column may go. On equal leave_out values the leftmost
    // goes first. With widths 10, 20, 30 and leave_out 0, 1, 2 at width 40, the need of 60 removes
    // the third column and the remaining 30 fits. Columns with leave_out 0 stay even when too wide
    // together; line_of then cuts them.
    size_t drop = shown.size();
    for (size_t i = 0; i < shown.size(); i++)
      if (columns[shown[i]].leave_out > 0 &&
          (drop == shown.size() || columns[shown[i]].leave_out > columns[shown[drop]].leave_out))
        drop = i;
    if (need <= width || drop == shown.size()) return shown;
    shown.erase(shown.begin() + long(drop));
  }
}

std::string line_of(const TableColumn* columns, const std::vector<int>& shown,
                    const std::vector<std::string>& texts, int width) {
  std::string line;
  for (size_t i = 0; i < shown.size(); i++) {
    const int left = width - int(line.size());
    if (left <= 0) break;
    const TableColumn& column = columns[shown[i]];
    const bool last = i + 1 == shown.size();
    // The last column takes all the space that is left, whatever its own width. The others give up
    // one cell of their width as a gap, so a column of width 10 shows at most 9 characters.
    const int cell = last || column.width > left ? left : column.width;
    const size_t c = size_t(shown[i]);
    // Texts are looked up by original column number, so leaving out a column does not shift the
    // others. A row with too few texts gets blank cells.
    line += table_cell(c < texts.size() ? texts[c] : "", cell - (last ? 0 : 1), column.keep_right);
    if (!last) line += ' ';
  }
  line.resize(size_t(width), ' ');
  return line;
}

// A line on a row of the window, when the window has that row.
void put_line(Window* w, int attribute, int row, const std::string& text) {
  if (row >= 0 && row < w->rows) win_text_at(w, attribute, row, 0, text.c_str());
}

}  // namespace

// Returns exactly width characters. At width 10, "verylongname.txt" becomes "verylon...", or
// "...ame.txt" with keep_right; at 3 or less there is no room for dots and the text is just cut.
// Bytes outside printable ASCII turn into '?' one by one, so a multi-byte character gives several.
std::string table_cell(const std::string& text, int width, int keep_right) {
  if (width <= 0) return "";
  std::string cell = text;
  if (int(cell.size()) > width) {
    if (width <= 3)
      cell = cell.substr(0, size_t(width));
    else if (keep_right)
      cell = "..." + cell.substr(cell.size() - size_t(width - 3));
    else
      cell = cell.substr(0, size_t(width - 3)) + "...";
  }
  for (char& c : cell)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  cell.resize(size_t(width), ' ');
  return cell;
}

std::vector<std::string> table_lines(const TableColumn* columns, int column_count,
                                     const std::vector<std::vector<std::string>>& rows, int width) {
  const std::vector<int> shown = columns_shown(columns, column_count, width);
  std::vector<std::string> titles;
  for (int c = 0; c < column_count; c++) titles.push_back(columns[c].title);
  std::vector<std::string> lines = {line_of(columns, shown, titles, width)};
  for (const std::vector<std::string>& row : rows)
    lines.push_back(line_of(columns, shown, row, width));
  return lines;
}

TableRows table_rows(int rows) {
  // The heading goes on the row before first. With 25 rows the entries get rows 3 to 22, with 7
  // rows they get 2 to 5; in a very small window last falls below first, which means no entries.
  if (rows >= TABLE_ROOMY_ROWS) return {3, rows - 3};
  return {2, rows - 2};
}

int table_show(const char* title, const TableColumn* columns, int column_count,
               const std::vector<std::vector<std::string>>& rows, const char* footer) {
  if (term_backend() == TERM_LINE || video_state.screen_image == nullptr) return 0;
  // Must come before the size check, which compares the window with the fitted screen. title and
  // footer must not be null, since both are turned into strings.
  display_fit();
  if (table_window != nullptr &&
      (table_window->rows != video_state.rows || table_window->columns != video_state.columns))
    table_end();
  if (table_window == nullptr) table_window = win_new(0, 0, 0, 0);
  if (table_window == nullptr) return 0;
  Window* w = table_window;
  const int width = w->columns;
  const TableRows at = table_rows(w->rows);
  const std::vector<std::string> lines = table_lines(columns, column_count, rows, width);
  win_set_attr(w, TABLE_TEXT_ATTR);
  win_erase(w);
  put_line(w, TABLE_TITLE_ATTR, 0, table_cell(title, width, 0));
  put_line(w, TABLE_HEAD_ATTR, at.first - 1, lines[0]);
  const size_t room = at.last >= at.first ? size_t(at.last - at.first + 1) : 0;
  // When the entries do not fit, one row is given up for the count: 30 entries in a room of 20
  // show 19 and "... 11 more".
  const size_t shown = rows.size() > room ? (room > 0 ? room - 1 : 0) : rows.size();
  // lines[0] is the heading, so entry r is lines[1 + r].
  for (size_t r = 0; r < shown; r++) put_line(w, TABLE_TEXT_ATTR, at.first + int(r), lines[1 + r]);
  if (shown < rows.size() && room > 0)
    put_line(w, TABLE_TEXT_ATTR, at.last,
             table_cell("... " + std::to_string(rows.size() - shown) + " more", width, 0));
  // The last cell is left alone: writing it would scroll some terminals.
  put_line(w, TABLE_HEAD_ATTR, w->rows - 1, table_cell(footer, width - 1, 0));
  win_move(w, w->rows - 1, 0);
  return win_refresh(w);
}

void table_end(void) {
  // Clearing the pointer makes the next table_show create a new window.
  win_delete(table_window);
  table_window = nullptr;
}
