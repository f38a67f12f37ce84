// Tables as spreadsheets save them: a header row, then one row per line,
// cells separated by commas or by semicolons (whichever the header uses),
// quoted where they hold either or a quote (doubled inside), a UTF-8 byte
// order mark at the start tolerated. Read strictly: every fault is reported
// with its line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t CSV_MAX_SIZE = 4 * 1024 * 1024;  // a larger file is not a table of ours

struct CsvRow {
  int line;  // where the row begins, from 1
  std::vector<std::string> cells;
};

struct CsvTable {
  char separator = ',';
  std::vector<std::string> header;  // the first row's cells, blanks around them left out
  std::vector<CsvRow> rows;         // every row after it; blank lines and rows of empty
                                    // cells only are no rows
};

// Reads `size` bytes of `data`. Returns 1, or 0 with "line N: what" in
// `error`: a quote inside a cell that is not quoted, text after a closing
// quote, a quote left open, a row with more or fewer cells than the header,
// an empty or repeated header name, no header at all, or a file larger than
// CSV_MAX_SIZE.
int csv_read(const char* data, size_t size, CsvTable* table, std::string* error);
