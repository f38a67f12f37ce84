// Cells of the tab-separated listing and of the CSV export.
#include "backup/history_text.h"

#include <cstdio>

std::string history_tsv_cell(const std::string& value) {
  std::string out;
  for (unsigned char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string history_csv_cell(const std::string& value) {
  std::string cell = value;
  if (!cell.empty() && std::string("=+-@\t\r").find(cell[0]) != std::string::npos)
    cell.insert(0, 1, '\'');
  if (cell.find_first_of(",;\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string history_csv(const std::vector<HistoryRow>& rows) {
  std::string out = "id";
  // Built step by step: g++ 12 at -O3 takes a sum of a literal and a string
  // for an overlapping copy (-Wrestrict).
  for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i) {
    out += ',';
    out += HISTORY_COLUMNS[i].name;
  }
  out += "\r\n";
  for (const HistoryRow& row : rows) {
    out += std::to_string(row.id);
    for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i) {
      out += ',';
      out += history_csv_cell(row.*HISTORY_COLUMNS[i].field);
    }
    out += "\r\n";
  }
  return out;
}
