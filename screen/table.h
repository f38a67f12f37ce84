#pragma once
// A live table over the whole terminal: a title, the column titles, one row
// per entry and a footer, redrawn whole each time something changes (a
// program that watches several things at once), at whatever size the
// terminal has. Nothing is drawn in line mode, where the program tells its
// events as lines instead.
#include <string>
#include <vector>

struct TableColumn {
  const char* title;
  int width;       // cells, the blank after it included; the last column: the
                   // least it takes, and it takes what is left of the line
  int keep_right;  // 1: a longer text loses its beginning (device paths), else its end
  int leave_out;   // 0: always shown; on a narrow line the highest go first
};

// One cell as the table shows it: `text` cut to `width` characters, from the
// left when keep_right ("..." where it was cut), padded with blanks.
std::string table_cell(const std::string& text, int width, int keep_right);

// The table as lines of `width` characters: the column titles, then one line
// per row (one text per column). The columns that do not fit are left out,
// the highest leave_out first; the last column takes the rest of the line.
std::vector<std::string> table_lines(const TableColumn* columns, int column_count,
                                     const std::vector<std::vector<std::string>>& rows, int width);

// The screen rows the entries take on a terminal of `rows` rows: the first
// and the last (first > last when none fit).
struct TableRows {
  int first;
  int last;
};
TableRows table_rows(int rows);

// Draws the table over the whole terminal (the program has called
// term_whole_window): `title` on row 0, the column titles above the
// entries, `rows` on the rows table_rows gives, the rows that do not fit
// left out with "... N more" in the last one's place, and `footer` on the
// bottom row. Returns 1 when drawn, 0 in line mode or before screen_start.
int table_show(const char* title, const TableColumn* columns, int column_count,
               const std::vector<std::vector<std::string>>& rows, const char* footer);

// Frees the table's window (before screen_end).
void table_end(void);
