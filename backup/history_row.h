// One row of the service history: what it holds, its columns as one table
// (read by every store and by the pending-row files), and the values a row
// takes from a radio's memory.
#pragma once

#include <cstdint>
#include <string>

// One operation. Texts that are not known stay empty and are stored as NULL.
struct HistoryRow {
  int64_t id = 0;          // given by the store
  std::string uid;         // the operation's own id: a row is added once whoever sends it
  std::string time;        // UTC, "YYYY-MM-DDTHH:MM:SSZ"
  std::string program;     // "radwrite", "radread", "radmaint"
  std::string operation;   // what it did: "write", "restore", "read", "calibration", ...
  std::string port;        // the serial device
  std::string serial;      // the radio's serial number as text
  std::string radio_type;  // as the image's type/range byte says
  std::string freq_range;
  std::string sha256_before;  // the memory before the operation
  std::string sha256_after;   // after it, where known
  std::string backup;         // the backup file of the memory before
  std::string source;         // the personality file, text or image written
  std::string outcome;        // the program's outcome line
  std::string radio_state;    // what the radio is known to hold afterwards
  std::string changes;        // a write's field-level change list, one
                              // "name<TAB>before<TAB>after" line a change
};

// A column after id: its name in every store and pending file, the field,
// and whether it is NOT NULL (an unknown value is then stored as "").
// A new field is one line here.
struct HistoryColumn {
  const char* name;
  std::string HistoryRow::*field;
  int required;
};
extern const HistoryColumn HISTORY_COLUMNS[];
extern const int HISTORY_COLUMN_COUNT;

// "YYYY-MM-DDTHH:MM:SSZ" of a time.
std::string history_time_text(int64_t seconds_since_epoch);

// A new operation id: 32 random hex digits. "" when no randomness could be
// had (the row is then added without one).
std::string history_new_uid();

// The radio's serial number, type and range of an image, as the history
// names them.
void history_describe_radio(const uint8_t* image, HistoryRow* row);
