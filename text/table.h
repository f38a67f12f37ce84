// The channels of a personality as a table a spreadsheet opens: one row per
// channel, the columns mode, mode_name, ch, rx, tx, tx_guard, rx_guard, the
// flags as Y/N, cct, key, ta, ra, name. Written so that a spreadsheet keeps
// what it means (digital codes as D023 and tones as 67.0 Hz, which no
// spreadsheet takes for numbers), read back whether a spreadsheet rewrote it or not: commas or
// semicolons, decimal commas, leading zeros dropped ("23" for "023" where
// no tone is meant), every value under the text form's rules.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "data/personality.h"

// The table's columns, in the order the export writes them.
extern const char* const TABLE_COLUMNS[];
extern const int TABLE_COLUMN_COUNT;

// The table of `pf`'s modes and channels (comma-separated, a header row,
// CR LF line ends as spreadsheets write them).
void text_table_export(const PersonalityFile& pf, std::string& out);

// One fault of a table: its line (1-based; 0 for the table as a whole), the
// column it is in (empty when none) and what is wrong with what is allowed.
struct TableFault {
  int line;
  std::string column;
  std::string what;
};

// Replaces the modes and channels of `pf` (the plan: its options stay) by
// those of the table in `data`. Columns are found by their header names, in
// any order; mode, ch and rx are needed, the others left out keep a new
// channel's zero (none, N, 0). Returns 1, or 0 with every fault in
// `faults` and `pf` unchanged.
int text_table_import(const char* data, size_t size, PersonalityFile& pf,
                      std::vector<TableFault>* faults);

// "TABLE:LINE: column: what", the way every fault is reported.
std::string text_table_fault_line(const char* table, const TableFault& fault);
