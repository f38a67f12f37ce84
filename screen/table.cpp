/*
 * Builds a full-screen table as fixed-width text lines and redraws all of it on each call.
 * table_show passes the column titles and the entries through the same line builder, so they stay
 * aligned, and every cell is cut, cleaned and padded in one place. One window is created at the
 * first drawing and reused until table_end.
 */
#include "screen/table.h"

#include "platform/term.h"
#include "screen/window.h"

namespace {

constexpr int TABLE_TITLE_ATTR = 0x70;
constexpr int TABLE_HEAD_ATTR = 0x0F;
constexpr int TABLE_TEXT_ATTR = 0x07;
constexpr int TABLE_FOOTER_ROW = 24;
constexpr int TABLE_COLUMNS = 80;

Window* table_window = nullptr;

std::string line_of(const TableColumn* columns, int count, const std::vector<std::string>& texts) {
  std::string line;
  for (int c = 0; c < count; c++) {
    const int left = TABLE_COLUMNS - int(line.size());
    if (left <= 0) break;
    // The last column, or one too wide for the space left, takes the remainder. Widths 10 and 20
    // before a last column leave it 50.
    const int width = c + 1 == count || columns[c].width > left ? left : columns[c].width;
    // A row with fewer texts than columns gets blank cells.
    const std::string text = size_t(c) < texts.size() ? texts[size_t(c)] : "";
    // All but the last cell give up one character for the separating blank, so a width of 10 shows
    // 9.
    line += table_cell(text, width - (c + 1 == count ? 0 : 1), columns[c].keep_right);
    if (c + 1 < count) line += ' ';
  }
  return line;
}

}  // namespace

std::string table_cell(const std::string& text, int width, int keep_right) {
  if (width <= 0) return "";
  std::string cell = text;
  if (int(cell.size()) > width) {
    // Up to 3 cells there is no room for dots beside text. At width 6 "abcdefgh" becomes "abc...",
    // or "...fgh" with keep_right.
    if (width <= 3)
      cell = cell.substr(0, size_t(width));
    else if (keep_right)
      cell = "..." + cell.substr(cell.size() - size_t(width - 3));
    else
      cell = cell.substr(0, size_t(width - 3)) + "...";
  }
  // Works byte by byte, so a multi-byte UTF-8 character shows as several question marks.
  for (char& c : cell)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  cell.resize(size_t(width), ' ');
  return cell;
}

// The title, the footer and each column title must not be null, as they become std::string.
int table_show(const char* title, const TableColumn* columns, int column_count,
               const std::vector<std::vector<std::string>>& rows, const char* footer) {
  if (term_backend() == TERM_LINE || video_state.screen_image == nullptr) return 0;
  if (table_window == nullptr) table_window = win_new(25, TABLE_COLUMNS, 0, 0);
  if (table_window == nullptr) return 0;
  Window* w = table_window;
  win_set_attr(w, TABLE_TEXT_ATTR);
  win_erase(w);
  win_text_at(w, TABLE_TITLE_ATTR, 0, 0, table_cell(title, TABLE_COLUMNS, 0).c_str());
  std::vector<std::string> titles;
  for (int c = 0; c < column_count; c++) titles.push_back(columns[c].title);
  win_text_at(w, TABLE_HEAD_ATTR, 2, 0, line_of(columns, column_count, titles).c_str());
  // When not all rows fit, one line is given up for the count: 20 rows are all shown, but 21 give
  // 19 and "... 2 more".
  const size_t shown =
      rows.size() > size_t(TABLE_ROWS_SHOWN) ? size_t(TABLE_ROWS_SHOWN - 1) : rows.size();
  for (size_t r = 0; r < shown; r++)
    win_text_at(w, TABLE_TEXT_ATTR, TABLE_FIRST_ROW + int(r), 0,
                line_of(columns, column_count, rows[r]).c_str());
  if (shown < rows.size())
    win_text_at(w, TABLE_TEXT_ATTR, TABLE_LAST_ROW, 0,
                ("... " + std::to_string(rows.size() - shown) + " more").c_str());
  // The last cell is left alone: writing it would scroll some terminals.
  win_text_at(w, TABLE_HEAD_ATTR, TABLE_FOOTER_ROW, 0,
              table_cell(footer, TABLE_COLUMNS - 1, 0).c_str());
  win_move(w, TABLE_FOOTER_ROW, 0);
  return win_refresh(w);
}

void table_end(void) {
  win_delete(table_window);
  // Cleared so that a later table_show creates a new window.
  table_window = nullptr;
}
