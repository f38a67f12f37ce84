// The fleet's assignment table: one row per radio, the key that recognises
// the radio (its serial number text as it holds it now, or the cable it is
// on) and the values that differ from the plan for that radio. The checks
// that a table must pass before any cable is touched, and the plan a row
// makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/personality.h"
#include "text/value.h"

// What a column of the table holds.
enum AssignColumnKind {
  ASSIGN_RADIO_SERIAL,  // key: the serial number text the radio holds now
  ASSIGN_PORT,          // key: the serial device the radio is on
  ASSIGN_VALUE,         // a value of the text form for this radio
};

struct AssignColumn {
  std::string name;  // as the header names it
  AssignColumnKind kind;
  TextValueName value;  // ASSIGN_VALUE
};

// The columns named for what a radio gets most often, beside the text
// form's own "section.key" and "section.key.N".
struct AssignAlias {
  const char* column;
  const char* value;  // the text form's name
};
extern const AssignAlias ASSIGN_ALIASES[];
extern const int ASSIGN_ALIAS_COUNT;

struct Assignment {
  int line = 0;              // of the table
  std::string radio_serial;  // "" when the row gives none
  std::string port;          // as written, "" when the row gives none
  std::string device;        // the device `port` leads to (symbolic links followed)
  std::string serial;        // the serial number text the row gives the radio, as the radio
                             // will show it (blanks at its end left out); "" when none
  std::vector<std::pair<int, std::string>> values;  // (column, cell) of the value cells not empty
};

struct AssignmentSet {
  std::vector<AssignColumn> columns;
  std::vector<Assignment> rows;
  int ko_star_column = -1;  // the column of kostar.id, -1 when none
  int serial_column = -1;   // the column of radio.serial, -1 when none
};

// Reads the table from `data`: the CSV syntax, the columns (each a key, an
// alias or a value of the text form; at least one key column) and every
// row's key (a row names its radio by radio_serial, port or both). Returns
// 1, or 0 with "line N: what" messages in `errors`.
int assignments_read(const char* data, size_t size, AssignmentSet* set,
                     std::vector<std::string>* errors);

// assignments_read of a file (a regular file of at most CSV_MAX_SIZE bytes).
int assignments_load(const char* path, AssignmentSet* set, std::vector<std::string>* errors);

// The plan for the radio of `row`: the plan with the row's values, and the
// radio's own serial number text (`radio_serial`, the 12 bytes it holds;
// nullptr: the plan's) unless the row gives one. Returns 1, or 0 with
// "line N: what" in `error`.
int assignment_apply(const PersonalityFile& plan, const AssignmentSet& set, const Assignment& row,
                     const uint8_t* radio_serial, PersonalityFile* out, std::string* error);

// Everything that can be known before a cable is touched: every row's values
// are allowed and its plan builds; the KO Star IDs (a row's own, or the
// plan's for a row that leaves its cell empty) are unique when the table
// has the column; no two rows name the same radio serial or the same device.
// Returns 1, or 0 with every fault in `errors`, in the order of the rows.
int assignments_check(const PersonalityFile& plan, const AssignmentSet& set,
                      std::vector<std::string>* errors);

// What a row makes of the plan that would not read back from its radio as
// written, beyond what the plan alone already would not (the plan's own
// findings are the plan's): "line N: radio_text_2: radio text is kept in the
// file only". Rows that do not build are left out (assignments_check says why).
struct AssignmentNote {
  std::string text;
  int file_only;  // a value only the file keeps: the radio's personality beside its backup has it
};
std::vector<AssignmentNote> assignments_readback(const PersonalityFile& plan,
                                                 const AssignmentSet& set, int pst_set);

// The line a message of a row begins with: "line N".
std::string assignment_where(const Assignment& row);
