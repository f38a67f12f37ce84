// The parsing itself is libcsv's, in its strict mode, fed one byte at a
// time so that every cell and every fault has its line.
#include "text/csv.h"

#include <csv.h>

#include <cstring>
#include <string_view>
#include <unordered_set>

namespace {

struct Reader {
  CsvTable* table = nullptr;
  std::vector<std::string> cells;  // of the row being read
  int row_line = 0;                // where it began
  bool in_row = false;
  bool have_header = false;
};

void on_cell(void* data, size_t length, void* context) {
  Reader& r = *static_cast<Reader*>(context);
  r.cells.emplace_back(static_cast<const char*>(data), data != nullptr ? length : 0);
}

void on_row_end(int, void* context) {
  Reader& r = *static_cast<Reader*>(context);
  if (!r.have_header) {
    r.table->header = r.cells;
    r.have_header = true;
  } else {
    // A spreadsheet saves a row it once touched as separators alone.
    bool blank = true;
    for (const std::string& cell : r.cells) blank = blank && cell.empty();
    if (!blank) r.table->rows.push_back(CsvRow{r.row_line, r.cells});
  }
  r.cells.clear();
  r.in_row = false;
}

// The header's separator: a semicolon when the first line holds one outside
// quotes and no comma, else a comma.
char separator_of(const char* data, size_t size) {
  bool quoted = false, comma = false, semicolon = false;
  for (size_t i = 0; i < size && (quoted || (data[i] != '\n' && data[i] != '\r')); i++) {
    if (data[i] == '"')
      quoted = !quoted;
    else if (!quoted && data[i] == ',')
      comma = true;
    else if (!quoted && data[i] == ';')
      semicolon = true;
  }
  return semicolon && !comma ? ';' : ',';
}

std::string at_line(int line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

int check_shape(const CsvTable& table, std::string* error) {
  if (table.header.empty()) {
    *error = at_line(1, "no header row (the first line names the columns)");
    return 0;
  }
  std::unordered_set<std::string_view> names;  // a header of any width is checked in one pass
  for (size_t i = 0; i < table.header.size(); i++) {
    if (table.header[i].empty()) {
      *error = at_line(1, "column " + std::to_string(i + 1) + " has no name");
      return 0;
    }
    if (!names.insert(table.header[i]).second) {
      *error = at_line(1, "column " + table.header[i] + " is named twice");
      return 0;
    }
  }
  // A NUL byte is no character a spreadsheet writes, nor any value's: the
  // text after it would be lost without a word.
  auto nul_in = [&](int line, const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); i++)
      if (cells[i].find('\0') != std::string::npos) {
        *error = at_line(line, "the cell in column " + std::to_string(i + 1) + " holds a NUL byte");
        return true;
      }
    return false;
  };
  if (nul_in(1, table.header)) return 0;
  for (const CsvRow& row : table.rows) {
    if (row.cells.size() != table.header.size()) {
      *error = at_line(row.line, std::to_string(row.cells.size()) + " cells where the header has " +
                                     std::to_string(table.header.size()));
      return 0;
    }
    if (nul_in(row.line, row.cells)) return 0;
  }
  return 1;
}

}  // namespace

int csv_read(const char* data, size_t size, CsvTable* table, std::string* error) {
  *table = CsvTable();
  if (size > CSV_MAX_SIZE) {
    *error = "the file is larger than " + std::to_string(CSV_MAX_SIZE / (1024 * 1024)) + " MiB";
    return 0;
  }
  if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
    data += 3;
    size -= 3;
  }
  table->separator = separator_of(data, size);
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    *error = "out of memory";
    return 0;
  }
  csv_set_delim(&parser, static_cast<unsigned char>(table->separator));
  Reader reader;
  reader.table = table;
  int line = 1;
  int ok = 1;
  for (size_t i = 0; i < size && ok; i++) {
    const char c = data[i];
    if (!reader.in_row && c != '\n' && c != '\r') {
      reader.in_row = true;
      reader.row_line = line;
    }
    if (csv_parse(&parser, data + i, 1, on_cell, on_row_end, &reader) != 1) {
      *error =
          at_line(line, csv_error(&parser) == CSV_EPARSE
                            ? "a quote out of place (a quoted cell must begin and end with \", "
                              "and a \" inside it is written \"\")"
                            : csv_strerror(csv_error(&parser)));
      ok = 0;
    }
    // A line ends in LF, CR LF, or CR alone (as libcsv takes them).
    if (c == '\n' || (c == '\r' && (i + 1 == size || data[i + 1] != '\n'))) line++;
  }
  if (ok && csv_fini(&parser, on_cell, on_row_end, &reader) != 0) {
    *error = at_line(reader.row_line, "a quoted cell is not closed");
    ok = 0;
  }
  csv_free(&parser);
  if (!ok) return 0;
  for (std::string& name : table->header) {
    const size_t first = name.find_first_not_of(" \t");
    name = first == std::string::npos
               ? ""
               : name.substr(first, name.find_last_not_of(" \t") - first + 1);
  }
  return check_shape(*table, error);
}
