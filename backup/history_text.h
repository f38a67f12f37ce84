// The history's rows as text for other programs: radhistory's tab-separated
// lines and the CSV export for audits. Values come from radios and tables
// (a serial number can read "=2+5"), so every cell is made safe for the
// reader it goes to.
#pragma once

#include <string>
#include <vector>

#include "backup/history_row.h"

// A value as one cell of a tab-separated line: "\", a tab, a line feed and
// a carriage return as "\\", "\t", "\n" and "\r", other control characters
// as "\xNN".
std::string history_tsv_cell(const std::string& value);

// A value as one CSV cell: one a spreadsheet would take for a formula (its
// first character "=", "+", "-", "@", a tab or a carriage return) gets a
// leading "'" so that it stays text; a cell with a comma, a semicolon (the
// separator of European spreadsheets), a quote or a line break is quoted,
// its quotes doubled.
std::string history_csv_cell(const std::string& value);

// The rows as CSV: a header of every field (id and the columns), then one
// row a line (CRLF line ends).
std::string history_csv(const std::vector<HistoryRow>& rows);
