#pragma once
// A live table over the whole screen: a title, the column titles, one row
// per entry and a footer, redrawn whole each time something changes (a
// program that watches several things at once). Nothing is drawn in line
// mode, where the program tells its events as lines instead.
#include <string>
#include <vector>

struct TableColumn {
  const char* title;
  int width;       // cells; the last column takes what is left of the 80
  int keep_right;  // 1: a longer text loses its beginning (device paths), else its end
};

inline constexpr int TABLE_FIRST_ROW = 3;  // screen row of the first entry
inline constexpr int TABLE_LAST_ROW = 22;  // and of the last one shown
inline constexpr int TABLE_ROWS_SHOWN = TABLE_LAST_ROW - TABLE_FIRST_ROW + 1;

// One cell as the table shows it: `text` cut to `width` characters, from the
// left when keep_right ("..." where it was cut), padded with blanks.
std::string table_cell(const std::string& text, int width, int keep_right);

// Draws the table: `title` on row 0, column titles on row 2, `rows` (one
// text per column each) from TABLE_FIRST_ROW on, the rows past
// TABLE_ROWS_SHOWN left out with "... N more" in their place, and `footer`
// on row 24. Returns 1 when drawn, 0 in line mode or before screen_start.
int table_show(const char* title, const TableColumn* columns, int column_count,
               const std::vector<std::vector<std::string>>& rows, const char* footer);

// Frees the table's window (before screen_end).
void table_end(void);
